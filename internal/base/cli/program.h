// The edge every program shares, in the program's own option style and
// texts: the request for a completion script, parsing, help, --version,
// the options' range checks, the required options, the run, and the report
// of a failure. A program declares its options and its run in a
// ProgramSpec; runProgram does the rest.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "internal/base/cli/option_table.h"
#include "internal/base/core/error.h"

namespace base {

// One invocation: the name the program was started by, its arguments after
// that name, its two output streams, and whether standard error is a
// terminal (for a progress bar).
struct CommandLine {
  std::string invokedAs;
  std::vector<std::string> args;
  std::ostream& out;
  std::ostream& err;
  bool errIsTerminal = false;
};

struct ProgramSpec {
  std::string name;  // in --version, the completion scripts and the long usage
  DashStyle style = DashStyle::Single;
  std::string description;  // Long: the first line of --help
  // Single: the line written on standard output, above the option list on
  // standard error, when a required option is empty; "" for the usage text.
  std::string missingUsage;
  OptionTable options;  // -version or --version is added to them
  // The options' ranges, checked after parsing; its error is an option error.
  std::function<Result<void>()> check;
  // The work: the exit status, or a failure to report.
  std::function<Result<int>()> run;
};

// Runs the program and returns its exit status.
//
// Single: an option error goes with the usage text to standard error, status
// 2; -h asks for the usage, on standard error; a required option is one
// whose value is not empty, and its lack gives the usage and status 1; a
// failure of the run is its message on standard error, status 1.
//
// Long: --help (-h) writes the description and the usage on standard
// output; a required option is one given; every error, of an option or of
// the run, is one report: "Error: " and the message with the usage on
// standard error, the message again on standard output, status 1.
int runProgram(ProgramSpec& spec, const CommandLine& line);

// The one message of an option's value out of its range, in each style:
// Single: invalid value "<value>" for flag -<name>: <rule>
// Long:   invalid --<name> <value>: <rule>  (the value as shownValue has it)
std::unexpected<Error> invalidValue(DashStyle style, std::string_view name,
                                    std::string_view shownValue, std::string_view rule);

}  // namespace base
