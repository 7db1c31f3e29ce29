// The long-and-one-letter option style of the dubbing tool: "--name value",
// "--name=value", "-x value", "-xvalue", "-x=value", combined one-letter
// switches ("-an"), options and positional arguments mixed, "--" ending the
// options, the last value winning; "Usage:" and aligned lines.
#pragma once

#include <string>
#include <vector>

#include "internal/base/cli/option_table.h"
#include "internal/base/core/error.h"

namespace base {

// "Usage:", the usage line of command, and one aligned line per option
// sorted by name.
std::string usageText(const std::string& command, const OptionTable& table);

// Parses args (without the program name) into the table's targets, marking
// each option given; the first malformed option is the error.
Result<void> parseCommandLine(OptionTable& table, const std::vector<std::string>& args);

}  // namespace base
