#include "internal/base/platform/private_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "internal/base/core/paths.h"
#include "internal/base/platform/files.h"

namespace base {

namespace {

// Without a final slash, which would have lstat follow a link.
std::string withoutFinalSlash(const std::string& dir) { return cleanPath(dir); }

}  // namespace

Result<void> createPrivateDir(const std::string& dir) {
  const std::string path = withoutFinalSlash(dir);
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) TRY_VOID(makeDirs(path.substr(0, slash)));
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    return fail("mkdir " + path + ": " + systemErrorText(errno));
  }
  return {};
}

Result<void> checkPrivateDir(const std::string& dir) {
  // Whoever made it, it is used only as it stands now. In a folder with the
  // sticky bit, as the system's temporary folder has, no one else can
  // replace it afterwards.
  struct stat st {};
  const std::string path = withoutFinalSlash(dir);
  if (::lstat(path.c_str(), &st) != 0) return fail("stat " + path + ": " + systemErrorText(errno));
  if (!S_ISDIR(st.st_mode)) return fail(dir + " is not a folder");
  if (st.st_uid != ::geteuid()) {
    return fail(fmt::format("{} belongs to another user (uid {})", dir, st.st_uid));
  }
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return fail(
        fmt::format("{} is writable by group or others (mode {:04o})", dir, st.st_mode & 07777));
  }
  return {};
}

Result<void> makePrivateDir(const std::string& dir) {
  TRY_VOID(createPrivateDir(dir));
  return checkPrivateDir(dir);
}

namespace {

// Opens path, never through a link at the name and never waiting on a pipe
// planted there, and checks what it opened as openOwnFile promises.
Result<File> openOwn(const std::string& path, int access, unsigned permissions) {
  File file;
  file.path = path;
  file.native = ::open(path.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, permissions);
  if (file.native < 0) {
    const int error = errno;
    struct stat link {};
    if (error == ELOOP && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      return fail("open " + path + ": is a symbolic link");
    }
    return fail("open " + path + ": " + systemErrorText(error));
  }
  const int fd = static_cast<int>(file.native);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail("stat " + path + ": " + systemErrorText(errno));
  if (!S_ISREG(st.st_mode)) return fail(path + " is not a regular file");
  if (st.st_uid != ::geteuid()) {
    return fail(fmt::format("{} belongs to another user (uid {})", path, st.st_uid));
  }
  // A hard link another user made to a file of this user's.
  if (st.st_nlink != 1) return fail(path + " has other names");
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return file;
}

}  // namespace

Result<File> openOwnFile(const std::string& path) { return openOwn(path, O_RDONLY, 0); }

Result<File> openOwnFileToWrite(const std::string& path, unsigned permissions) {
  return openOwn(path, O_RDWR | O_CREAT, permissions);
}

}  // namespace base
