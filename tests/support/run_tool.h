// Runs a built program as a user would and collects what it printed.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kit::testing {

struct ToolRun {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

struct ToolOptions {
  std::string cwd;  // empty: the test's own working folder
  // Environment changes: a value sets the variable, nullopt removes it.
  std::map<std::string, std::optional<std::string>> env;
  std::string stdinText;
};

// The path of a built program (the folder the build puts them in).
std::string binPath(const std::string& program);

// A path below the source tree.
std::string sourcePath(const std::string& relative);

// Runs program (a path, or a name looked up in the build's program folder)
// with args; argv[0] is the program's path as given.
ToolRun runTool(const std::string& program, const std::vector<std::string>& args,
                const ToolOptions& options = {});

// Runs program as runTool does, but with its standard error on a pseudo-
// terminal (made by script(1)): err is what the terminal received, its line
// ends back to "\n", and out what went to standard output, a file.
ToolRun runWithErrorOnTerminal(const std::string& program, const std::vector<std::string>& args,
                               const ToolOptions& options = {});

// What a terminal shows on its last line after text: each carriage return
// starts the line again, later characters covering earlier ones.
std::string lastScreenLine(const std::string& text);

}  // namespace kit::testing
