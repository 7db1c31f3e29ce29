// The names in a folder.
#pragma once

#include <string>
#include <vector>

#include "internal/base/core/error.h"

namespace base {

// The names of the folder's entries ("." and ".." left out), sorted byte by
// byte. Errors: "open <dir>: <cause>", "readdir <dir>: <cause>".
Result<std::vector<std::string>> listDir(const std::string& dir);

}  // namespace base
