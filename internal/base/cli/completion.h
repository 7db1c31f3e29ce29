// Shell completion for the programs' options, written from the same option
// tables that the parsers read, so that a new option completes as soon as
// it exists. A program prints its scripts when asked by name, as
// "<program> completion bash" or "<program> completion zsh"; no usage text
// lists that request.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "internal/base/cli/flags.h"
#include "internal/base/cli/long_flags.h"
#include "internal/base/core/error.h"

namespace base {

// Whether args ask for a completion script: "completion" first.
bool asksForCompletion(const std::vector<std::string>& args);

// The script that args ("completion" and a shell) ask for, completing the
// options of a program taking single-dash options, or of a command with
// long and one-letter ones as its flags stand. Options with a text value
// complete file names.
Result<std::string> completionScript(const std::vector<std::string>& args, const FlagSet& flags,
                                     const std::string& program);
Result<std::string> completionScript(const std::vector<std::string>& args, const Command& command);

// Answers the request of a single-dash program: the script on out and
// status 0, or a usage line on err and status 2.
int printCompletion(const FlagSet& flags, const std::string& program,
                    const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace base
