// The option parser keeps the last value of an option given twice; an
// option that may be repeated, such as --speaker-voice, reads all of its
// values here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "internal/base/cli/option_table.h"

namespace dubcast {

// Every value given to the long option `name`, in order, walking args as
// the parser does (values of other options are skipped, "--" ends the
// options). Call it only once args have parsed without error.
std::vector<std::string> allValues(const base::OptionTable& table,
                                   const std::vector<std::string>& args, std::string_view name);

}  // namespace dubcast
