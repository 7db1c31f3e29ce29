// The command line of a Windows program: one text that the program splits
// into its arguments by the rules of the Microsoft C runtime.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace base {

// arg quoted so that the C runtime's rules give it back as one argument,
// spaces, tabs, quotes and backslashes included: in double quotes when it
// is empty or holds a space, a tab or a quote; a quote escaped by a
// backslash, and backslashes doubled where they come before a quote.
std::string quoteWindowsArgument(std::string_view arg);

// The program's path and its arguments as one command line.
std::string windowsCommandLine(std::string_view program, const std::vector<std::string>& args);

}  // namespace base
