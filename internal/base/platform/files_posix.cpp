/*
 * Implements the file helpers on POSIX, centred on files that appear under their final name only
 * when complete. createPendingFile first tries a file without a name and falls back to a temporary
 * name beside the target; commit then links or renames it into place, and the destructor discards
 * what was not committed. createOutputFile sends missing and regular paths that way and opens
 * devices and pipes directly. mapFile maps regular files and reads other kinds into memory, with
 * MappedFile owning either form.
 */
#include "internal/base/platform/files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <fmt/format.h>

#include "internal/base/platform/crypto.h"

namespace base {
namespace {

std::unexpected<Error> osError(std::string_view op, const std::string& path, int errnum) {
  return fail(std::string(op) + " " + path + ": " + systemErrorText(errnum));
}

mode_t currentUmask() {
  static const mode_t mask = [] {
    // The mask can be read only by setting it, which affects the whole process for a moment. Doing
    // this once and keeping the answer limits that to the first call.
    const mode_t m = ::umask(022);
    ::umask(m);
    return m;
  }();
  return mask;
}

// The folder a file path lies in.
std::string folderOf(const std::string& path) {
  // notes.txt gives ".", /notes.txt gives "/", and a/notes.txt gives "a".
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int fdOf(const File& file) { return static_cast<int>(file.native); }

// Gives the unnamed file open as fd the name path; errno on failure
// (EEXIST when path exists). Through /proc, which needs no privilege, or,
// where /proc is not mounted, through AT_EMPTY_PATH.
int linkUnnamed(int fd, const std::string& path) {
  const std::string self = fmt::format("/proc/self/fd/{}", fd);
  // The /proc entry is itself a link, so it must be followed to reach the open file.
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  const int e = errno;
  // ENOENT can mean that /proc is missing or that the target's folder is. If /proc/self/fd is
  // there, the target is at fault and the second way would not help.
  if (e != ENOENT || ::access("/proc/self/fd", F_OK) == 0) return e;
  return ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

// A name beside path that nothing uses yet: path + ".tmp-" and six random
// letters or digits, as mkostemp makes them.
std::string freshNameBeside(const std::string& path) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = path + ".tmp-";
  for (const char c : randomBytes(6)) {
    // The divisor is 62, the letters without the closing null: a byte of 200 gives index 14, the
    // letter O. The name is not looked up in the folder; linkIntoPlace draws another when it is
    // taken.
    name += kLetters[static_cast<unsigned char>(c) % (sizeof kLetters - 1)];
  }
  return name;
}

// Links the unnamed file into place. A link cannot replace a file, so an
// existing one is replaced by a link under a fresh name and a rename.
Result<void> linkIntoPlace(int fd, const std::string& path) {
  int e = linkUnnamed(fd, path);
  if (e == 0) return {};
  if (e != EEXIST) return osError("link", path, e);
  for (;;) {
    const std::string fresh = freshNameBeside(path);
    e = linkUnnamed(fd, fresh);
    if (e == EEXIST) continue;
    if (e != 0) return osError("link", path, e);
    // The rename swaps the new file in as one step, so a reader of path finds either the old file
    // or the complete new one.
    if (::rename(fresh.c_str(), path.c_str()) != 0) {
      e = errno;
      ::unlink(fresh.c_str());
      return osError("rename", fresh + " " + path, e);
    }
    return {};
  }
}

}  // namespace

// Calls itself for the parent until it meets a folder that exists, the root, or a relative path
// with no slash left, then creates the folders on the way back.
Result<void> makeDirs(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return osError("mkdir", path, ENOTDIR);
  }
  // Create the parent first, then this folder.
  size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') end--;
  // The search starts before trailing slashes: for a/b/ it finds the slash at index 1, and the
  // parent is a.
  const size_t slash = path.rfind('/', end - 1);
  if (slash != std::string::npos && slash > 0) {
    TRY_VOID(makeDirs(path.substr(0, slash)));
  }
  if (::mkdir(path.c_str(), 0755) != 0) {
    const int e = errno;
    // Another process may have created the folder since the first stat, which is as good as
    // creating it here.
    if (e == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    return osError("mkdir", path, e);
  }
  return {};
}

Result<std::string> makeUniqueFolder(const std::string& prefix) {
  std::string path = prefix + "XXXXXX";
  // mkdtemp writes the chosen letters over the X's in place, so path is the finished name
  // afterwards.
  if (::mkdtemp(path.data()) == nullptr) return osError("mkdir", path, errno);
  return path;
}

Result<std::string> readFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return osError("open", path, errno);
  std::string data;
  struct stat st {};
  // The size only saves reallocations. The loop reads to the end regardless, since files such as
  // those in /proc report 0.
  if (::fstat(fd, &st) == 0 && st.st_size > 0) data.reserve(static_cast<size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(fd);
      return osError("read", path, e);
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return data;
}

Result<void> writeFile(const std::string& path, std::string_view data, unsigned mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return osError("open", path, errno);
  File file;
  file.path = path;
  file.native = fd;
  auto written = file.write(data);
  auto closed = file.close();
  // Some file systems report a failed write only at close, so that result counts too, but an
  // earlier write error takes precedence.
  if (written && !closed) return closed;
  return written;
}

bool pathExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

PathKind pathKind(const std::string& path) {
  struct stat st {};
  // A link that leads nowhere gives None, because stat follows links; nameExists uses lstat and
  // still sees it.
  if (::stat(path.c_str(), &st) != 0) return PathKind::None;
  if (S_ISREG(st.st_mode)) return PathKind::Regular;
  return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::Other;
}

bool nameExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

Result<void> renamePath(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return osError("rename", to, errno);
  return {};
}

// rmdir itself refuses a folder with contents, so no separate check is needed that could be
// outdated by the time of removal.
bool removeEmptyFolder(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

Result<std::uint64_t> freeSpace(const std::string& folder) {
  struct statvfs disk {};
  if (::statvfs(folder.c_str(), &disk) != 0) {
    return fail("statfs " + folder + ": " + systemErrorText(errno));
  }
  // f_bavail leaves out blocks reserved for privileged users and counts in units of f_frsize: 1000
  // blocks of 4096 bytes give 4096000. The product is taken in 64 bits.
  return std::uint64_t{disk.f_bavail} * disk.f_frsize;
}

bool isSameFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  // Inode numbers repeat across devices, so both must match. A link and its target compare as the
  // same file.
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

PendingFile::~PendingFile() {
  (void)file.close();  // an unnamed file goes with its last descriptor
  // For an unnamed file tempPath is a /proc entry and not a name to remove. After a successful
  // commit it is empty.
  if (!unnamed && !tempPath.empty()) ::unlink(tempPath.c_str());
}

Result<void> PendingFile::commit() {
  if (unnamed) {
    // Linked while still open: the descriptor is the file's only handle.
    TRY_VOID(linkIntoPlace(fdOf(file), finalPath));
    unnamed = false;
    tempPath.clear();
    return file.close();
  }
  if (!tempPath.empty()) file.path = tempPath;
  // Closed before the rename, so an error that shows only at close leaves the old file at
  // finalPath untouched.
  TRY_VOID(file.close());
  if (tempPath.empty()) return {};  // written in place
  if (::rename(tempPath.c_str(), finalPath.c_str()) != 0) {
    return osError("rename", tempPath + " " + finalPath, errno);
  }
  // The temporary name no longer exists, so neither the destructor nor an interruption should try
  // to remove it.
  tempPath.clear();
  temporaryName.release();
  return {};
}

Result<PendingFile> createPendingFile(const std::string& finalPath, unsigned mode) {
  const int fd = ::open(folderOf(finalPath).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  // The file system refuses unnamed files (or the folder is unusable,
  // which the named way reports in its own words).
  if (fd < 0) return createNamedPendingFile(finalPath, mode);
  PendingFile pending;
  pending.finalPath = finalPath;
  pending.file.path = finalPath;
  pending.unnamed = true;
  pending.tempPath = fmt::format("/proc/self/fd/{}", fd);
  // From here pending owns the descriptor, so the error return below closes it and the file
  // vanishes.
  pending.file.native = fd;
  if (::fchmod(fd, mode & ~currentUmask()) != 0) return osError("chmod", finalPath, errno);
  return pending;
}

Result<PendingFile> createNamedPendingFile(const std::string& finalPath, unsigned mode) {
  PendingFile pending;
  pending.finalPath = finalPath;
  pending.file.path = finalPath;
  std::string pattern = finalPath + ".tmp-XXXXXX";
  // Lives from before mkostemp until after temporaryName is set, spanning the gap in which the
  // file exists but is not yet recorded.
  const NameBeingMade making;
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return osError("open", finalPath, errno);
  pending.tempPath = pattern;
  pending.temporaryName = RemovedOnInterrupt(pattern);
  pending.file.native = fd;
  // mkostemp creates the file for its owner alone, so the wanted mode is set here. fchmod ignores
  // the mask, which is therefore taken off by hand: 0644 under a mask of 027 gives 0640.
  if (::fchmod(fd, mode & ~currentUmask()) != 0) return osError("chmod", finalPath, errno);
  return pending;
}

Result<PendingFile> createOutputFile(const std::string& path, unsigned mode) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return createPendingFile(path, mode);
  PendingFile file;
  file.finalPath = path;
  // tempPath stays empty, which tells commit to close without renaming and the destructor to
  // remove nothing.
  file.file = TRY(openFile(path, OpenMode::WriteExisting));
  return file;
}

MappedFile::~MappedFile() {
  // The length of the mapping is taken from bytes, so bytes must keep its full extent while
  // mapping is set.
  if (mapping != nullptr) ::munmap(mapping, bytes.size());
}

Result<MappedFile> mapFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return osError("open", path, errno);
  struct stat st {};
  MappedFile file;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // mmap refuses a length of 0, so an empty file is returned with empty bytes and no mapping.
    if (st.st_size > 0) {
      const auto size = static_cast<size_t>(st.st_size);
      void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
      // Kept before close can change it. The mapping itself outlives the descriptor.
      const int e = errno;
      ::close(fd);
      if (p == MAP_FAILED) return osError("read", path, e);
      ::madvise(p, size, MADV_SEQUENTIAL);
      file.mapping = p;
      file.bytes = std::string_view(static_cast<const char*>(p), size);
    } else {
      ::close(fd);
    }
    return file;
  }
  ::close(fd);
  file.readBytes = TRY(readFile(path));
  file.bytes = file.readBytes;
  return file;
}

}  // namespace base
