// Folders private to the user, for files that others must neither read nor
// replace (a recording's parts in the system's shared temporary folder).
#pragma once

#include <string>

#include "internal/base/error.h"

namespace base {

// Creates path with mode 0700 (its missing parents 0755), or checks the one
// that is there: it must be a folder itself (not a link to one), belong to
// this user and be writable by no one else.
// Fails with: "mkdir <path>: <cause>", "<path> is not a folder",
// "<path> belongs to another user", "<path> is writable by other users"
Result<void> makePrivateDir(const std::string& dir);

}  // namespace base
