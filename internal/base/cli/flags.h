// The single-dash option style of transcribe, chopwave, framedeck and
// cuesmith: "-name value", "-name=value", "--name", switches that need "="
// for an explicit value, parsing that stops at the first non-option or
// after "--"; "Usage of <program>:" and an entry per option.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "internal/base/cli/option_table.h"

namespace base {

// The option list: one entry per option, sorted by name.
void printDefaults(const OptionTable& table, std::ostream& out);

// "Usage of <program>:" and the option list.
void printUsage(const std::string& program, const OptionTable& table, std::ostream& out);

struct FlagParse {
  // Set when the program must end now: 0 after -h/-help, 2 after an error
  // (the message and the usage text have been written to err).
  std::optional<int> exitStatus;
  std::vector<std::string> args;  // the arguments after the options
};

// Parses args into the table's targets, marking each option given;
// program is the name the usage text shows.
FlagParse parseFlags(const std::string& program, OptionTable& table,
                     const std::vector<std::string>& args, std::ostream& err);

}  // namespace base
