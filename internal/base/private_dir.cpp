#include "internal/base/private_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "internal/base/files.h"
#include "internal/base/paths.h"

namespace base {

Result<void> makePrivateDir(const std::string& dir) {
  // Without a final slash, which would have lstat follow a link.
  const std::string path = cleanPath(dir);
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) TRY_VOID(makeDirs(path.substr(0, slash)));
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    return fail("mkdir " + path + ": " + systemErrorText(errno));
  }
  // Whoever made it, it is used only as it stands now. In a folder with the
  // sticky bit, as the system's temporary folder has, no one else can
  // replace it afterwards.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return fail("stat " + path + ": " + systemErrorText(errno));
  if (!S_ISDIR(st.st_mode)) return fail(path + " is not a folder");
  if (st.st_uid != ::geteuid()) return fail(path + " belongs to another user");
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return fail(path + " is writable by other users");
  return {};
}

}  // namespace base
