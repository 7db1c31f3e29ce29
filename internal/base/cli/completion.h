// Shell completion for the programs' options, written from the same option
// tables that the parsers read, so that a new option completes as soon as
// it exists. A program prints its scripts when asked by name, as
// "<program> completion bash" or "<program> completion zsh"; no usage text
// lists that request.
#pragma once

#include <string>
#include <vector>

#include "internal/base/cli/option_table.h"
#include "internal/base/core/error.h"

namespace base {

// Whether args ask for a completion script: "completion" first.
bool asksForCompletion(const std::vector<std::string>& args);

// The script that args ("completion" and a shell) ask for, completing the
// options of the table as the style writes them. Options with a text value
// complete file names.
Result<std::string> completionScript(const std::vector<std::string>& args, const OptionTable& table,
                                     const std::string& program, DashStyle style);

}  // namespace base
