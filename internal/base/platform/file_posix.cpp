/*
 * Implements the File handle and the path functions over POSIX descriptors. openFile turns an
 * OpenMode into open flags and returns a File that owns the descriptor; a negative native marks a
 * File that owns nothing. read, write, seek, skip and position share the descriptor's one file
 * position, while readAt and writeAt carry their own offset and leave that position alone. Failed
 * system calls are reported as errors that name the operation and the path or subject, except
 * where a method answers with a plain yes or no.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "internal/base/platform/file.h"

namespace base {
namespace {

std::unexpected<Error> osError(std::string_view op, const std::string& path, int errnum) {
  return fail(std::string(op) + " " + path + ": " + systemErrorText(errnum));
}

int fdOf(const File& file) { return static_cast<int>(file.native); }

}  // namespace

// The source is left at -1, so its destructor closes nothing and the descriptor keeps exactly one
// owner.
File::File(File&& other) noexcept
    : path(std::move(other.path)), native(std::exchange(other.native, -1)) {}

File& File::operator=(File&& other) noexcept {
  // Assigning a File to itself would otherwise close the descriptor and then keep its dead number.
  if (this != &other) {
    if (native >= 0) ::close(fdOf(*this));
    path = std::move(other.path);
    native = std::exchange(other.native, -1);
  }
  return *this;
}

File::~File() {
  if (native >= 0) ::close(fdOf(*this));
}

bool File::isOpen() const { return native >= 0; }

Result<std::size_t> File::read(void* buffer, std::size_t size, std::string_view subject) {
  auto* out = static_cast<char*>(buffer);
  std::size_t got = 0;
  // Pipes and terminals give short reads, so the loop runs until the buffer is full or the input
  // ends: asked for 10 bytes, a pipe may give 4 and then 6. A result below size therefore means
  // the end was reached.
  while (got < size) {
    const ssize_t n = ::read(fdOf(*this), out + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return osError("read", subject.empty() ? path : std::string(subject), errno);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

Result<std::size_t> File::readAt(void* buffer, std::size_t size, std::uint64_t offset) {
  auto* out = static_cast<char*>(buffer);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fdOf(*this), out + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return osError("read", path, errno);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

Result<void> File::write(std::string_view data, std::string_view subject) {
  while (!data.empty()) {
    const ssize_t n = ::write(fdOf(*this), data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return osError("write", subject.empty() ? path : std::string(subject), errno);
    }
    // A short write leaves a rest, which the next round sends; empty data makes no system call at
    // all.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Result<void> File::writeAt(std::string_view data, std::uint64_t offset) {
  while (!data.empty()) {
    const ssize_t n = ::pwrite(fdOf(*this), data.data(), data.size(), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return osError("write", path, errno);
    }
    data.remove_prefix(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return {};
}

// Copies inside the kernel from offset in this file to the current position of to, which moves on
// by the bytes copied; this file's own position stays put. The result may be less than size, even
// 0, and the caller must then copy the remainder from offset plus the result.
Result<std::uint64_t> File::copyInSystem(File& to, std::uint64_t offset, std::uint64_t size) {
  std::uint64_t copied = 0;
  while (copied < size) {
    auto from = static_cast<off_t>(offset + copied);
    // Each call is capped at 1 GiB, so a copy of 2.5 GiB takes at least three rounds.
    const ssize_t n = ::copy_file_range(
        fdOf(*this), &from, fdOf(to), nullptr,
        static_cast<std::size_t>(std::min<std::uint64_t>(size - copied, std::uint64_t{1} << 30)),
        0);
    if (n > 0) {
      copied += static_cast<std::uint64_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
      break;  // not between these files: the caller copies the rest
    } else if (errno != EINTR) {
      return osError("copy", path, errno);
    }
  }
  return copied;
}

Result<void> File::seek(std::uint64_t offset) {
  if (::lseek(fdOf(*this), static_cast<off_t>(offset), SEEK_SET) < 0) {
    return osError("seek", path, errno);
  }
  return {};
}

Result<std::uint64_t> File::position() {
  const off_t at = ::lseek(fdOf(*this), 0, SEEK_CUR);
  if (at < 0) return osError("seek", path, errno);
  return static_cast<std::uint64_t>(at);
}

Result<void> File::skip(std::uint64_t count) {
  // A count of 0 makes no lseek call, so it succeeds even on a pipe, which cannot seek.
  if (count > 0 && ::lseek(fdOf(*this), static_cast<off_t>(count), SEEK_CUR) < 0) {
    return osError("seek", path, errno);
  }
  return {};
}

Result<std::uint64_t> File::size() {
  struct stat st {};
  if (::fstat(fdOf(*this), &st) != 0) return osError("stat", path, errno);
  // A negative size would turn into a huge number when made unsigned, so it is raised to 0 first.
  return static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0));
}

Result<void> File::truncate(std::uint64_t size) {
  if (::ftruncate(fdOf(*this), static_cast<off_t>(size)) != 0) {
    return osError("truncate", path, errno);
  }
  return {};
}

Result<FileId> File::id() {
  struct stat st {};
  if (::fstat(fdOf(*this), &st) != 0) return osError("stat", path, errno);
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool File::isRegular() {
  struct stat st {};
  return ::fstat(fdOf(*this), &st) == 0 && S_ISREG(st.st_mode);
}

Result<bool> File::tryLock() {
  // The lock belongs to the open file description, so a second open of the same file is refused
  // even within one process. It is dropped when the last descriptor for that description is
  // closed.
  if (::flock(fdOf(*this), LOCK_EX | LOCK_NB) == 0) return true;
  if (errno == EWOULDBLOCK) return false;
  return osError("lock", path, errno);
}

Result<void> File::close() {
  if (native < 0) return {};
  // native becomes -1 before the result is known, so even a failed close is not repeated by the
  // destructor, which could hit a descriptor that has since been given the same number.
  if (::close(static_cast<int>(std::exchange(native, -1))) != 0) {
    return osError("close", path, errno);
  }
  return {};
}

Result<File> openFile(const std::string& path, OpenMode mode, unsigned permissions) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::Read:
      flags |= O_RDONLY;
      break;
    case OpenMode::ReadWrite:
      flags |= O_RDWR | O_CREAT | O_NOFOLLOW;
      break;
    case OpenMode::Truncate:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
    case OpenMode::WriteExisting:
      flags |= O_WRONLY | O_TRUNC;
      break;
    case OpenMode::CreateExclusive:
      flags |= O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
      break;
  }
  File file;
  file.path = path;
  file.native = ::open(path.c_str(), flags, static_cast<mode_t>(permissions));
  if (file.native < 0) {
    // The lstat below may overwrite errno, so the cause of the failed open is kept first.
    const int error = errno;
    struct stat link {};
    // ELOOP can also come from a loop of links among the parent folders, so the message about a
    // symbolic link is given only when the last name really is one.
    if (error == ELOOP && (flags & O_NOFOLLOW) != 0 && ::lstat(path.c_str(), &link) == 0 &&
        S_ISLNK(link.st_mode)) {
      return fail("open " + path + ": is a symbolic link");
    }
    return osError("open", path, error);
  }
  return file;
}

Result<FileId> fileIdOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return osError("stat", path, errno);
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

Result<ResolvedFile> resolveFile(const std::string& path) {
  char fullPath[PATH_MAX];
  struct stat st {};
  if (::realpath(path.c_str(), fullPath) == nullptr || ::stat(fullPath, &st) != 0) {
    return osError("stat", path, errno);
  }
  return ResolvedFile{fullPath,
                      {static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0)),
                       static_cast<std::int64_t>(st.st_mtim.tv_sec),
                       static_cast<std::int64_t>(st.st_mtim.tv_nsec)}};
}

Result<void> removeFile(const std::string& path) {
  // A file that is already gone counts as removed.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return osError("remove", path, errno);
  return {};
}

}  // namespace base
