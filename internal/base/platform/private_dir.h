// Folders private to the user, for files that others must neither read nor
// replace (a recording's parts, cached clips, in the system's shared
// temporary folder).
#pragma once

#include <string>

#include "internal/base/core/error.h"
#include "internal/base/platform/file.h"

namespace base {

// Creates dir with mode 0700 (its missing parents 0755) unless something is
// there already. Fails with: "mkdir <path>: <cause>".
Result<void> createPrivateDir(const std::string& dir);

// Whether dir, whoever made it, is a folder itself (not a link to one) of
// this user that no one else can write. Fails with: "<dir> is not a folder",
// "<dir> belongs to another user (uid N)", "<dir> is writable by group or
// others (mode 0777)", or "stat <dir>: <cause>".
Result<void> checkPrivateDir(const std::string& dir);

// createPrivateDir, then checkPrivateDir.
Result<void> makePrivateDir(const std::string& dir);

// Opens for reading a file that this user alone put at path, in a folder
// others may write: a regular file of this user's with no other name,
// never what a link leads to. Fails with "open <path>: is a symbolic
// link", "<path> is not a regular file", "<path> belongs to another user
// (uid N)", "<path> has other names", or "open <path>: <cause>".
Result<File> openOwnFile(const std::string& path);

// openOwnFile for reading and writing, creating the file (with mode
// permissions before the mask) when nothing has the name: what is there is
// used only when it is a regular file of this user's with no other name,
// so that a pipe, a device or another user's file planted at the name is
// never waited on or written. Errors as openOwnFile's.
Result<File> openOwnFileToWrite(const std::string& path, unsigned permissions);

}  // namespace base
