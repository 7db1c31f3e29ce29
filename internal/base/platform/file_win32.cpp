/*
 * Implements the same File handle and path functions over Win32 handles, keeping to POSIX
 * behaviour where the two systems differ. openFile translates an OpenMode into access and
 * disposition, checks for links, and returns a File that owns the handle until close or the
 * destructor. The methods at an offset are built from position, seek and the plain read or write,
 * under one process-wide lock. fileIdOf and resolveFile open a short-lived handle of their own,
 * because Windows gives identity and final name by handle.
 */
#include <algorithm>
#include <cerrno>
#include <mutex>
#include <utility>

#include "internal/base/platform/file.h"
#include "internal/base/platform/files.h"
#include "internal/base/platform/win32.h"

namespace base {
namespace {

using win32::osError;

HANDLE handleOf(const File& file) { return reinterpret_cast<HANDLE>(file.native); }

// The same bit pattern as INVALID_HANDLE_VALUE. Openness is tested against this one value and not
// by sign, because a handle is a pointer-sized value and not a small count.
constexpr std::intptr_t kClosed = -1;

// A read or write at an offset moves a synchronous handle's one position
// and puts it back: one at a time in the process, so that threads reading
// one file at their own offsets never move each other's.
std::mutex positionedIo;

// Shared as POSIX files are: others may read, write, rename or remove a
// file that is open here.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Reads or writes at most this much per call, the most a DWORD counts safely.
constexpr std::size_t kMaxChunk = 1u << 30;

// Only symbolic links and junctions count. Other reparse points, such as placeholders for files
// kept in the cloud, are ordinary files to the caller. A failed query gives false.
bool isLink(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO info{};
  return ::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info) &&
         (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         (info.ReparseTag == IO_REPARSE_TAG_SYMLINK ||
          info.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT);
}

// Joins the two halves of the file index into one number: high 1 and low 2 give 4294967298. The
// index is unique only within a volume, hence the serial number beside it.
FileId idOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return FileId{info.dwVolumeSerialNumber,
                (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// A handle that only looks at the file (or folder) that path leads to.
win32::OwnedHandle openToLookAt(const std::string& path) {
  // Backup semantics are what lets CreateFileW open a folder. Asking for attributes alone avoids
  // needing the right to read the contents.
  return win32::OwnedHandle(::CreateFileW(win32::wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                          kShareAll, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

}  // namespace

File::File(File&& other) noexcept
    : path(std::move(other.path)), native(std::exchange(other.native, kClosed)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (isOpen()) ::CloseHandle(handleOf(*this));
    path = std::move(other.path);
    native = std::exchange(other.native, kClosed);
  }
  return *this;
}

File::~File() {
  if (isOpen()) ::CloseHandle(handleOf(*this));
}

bool File::isOpen() const { return native != kClosed; }

Result<std::size_t> File::read(void* buffer, std::size_t size, std::string_view subject) {
  auto* out = static_cast<char*>(buffer);
  std::size_t got = 0;
  while (got < size) {
    DWORD n = 0;
    // ReadFile takes a 32-bit count, so a request for 2.5 GiB is made as 1 GiB, 1 GiB and 0.5 GiB.
    const auto chunk = static_cast<DWORD>(std::min(size - got, kMaxChunk));
    if (!::ReadFile(handleOf(*this), out + got, chunk, &n, nullptr)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) break;  // the writer is done
      return osError("read", subject.empty() ? path : std::string(subject), error);
    }
    if (n == 0) break;
    got += n;
  }
  return got;
}

Result<std::size_t> File::readAt(void* buffer, std::size_t size, std::uint64_t offset) {
  // read, seek and position do not take this lock themselves, so calling them while holding it
  // cannot deadlock.
  const std::lock_guard lock(positionedIo);
  const std::uint64_t at = TRY(position());
  TRY_VOID(seek(offset));
  // The result is kept without TRY so that the old position is put back even when the read failed.
  // An error in putting it back is returned in its place.
  auto got = read(buffer, size);
  TRY_VOID(seek(at));
  return got;
}

Result<void> File::write(std::string_view data, std::string_view subject) {
  while (!data.empty()) {
    DWORD n = 0;
    const auto chunk = static_cast<DWORD>(std::min(data.size(), kMaxChunk));
    if (!::WriteFile(handleOf(*this), data.data(), chunk, &n, nullptr)) {
      return osError("write", subject.empty() ? path : std::string(subject), ::GetLastError());
    }
    data.remove_prefix(n);
  }
  return {};
}

Result<void> File::writeAt(std::string_view data, std::uint64_t offset) {
  const std::lock_guard lock(positionedIo);
  const std::uint64_t at = TRY(position());
  TRY_VOID(seek(offset));
  // As in readAt, a failed write must not skip the seek back.
  auto written = write(data);
  TRY_VOID(seek(at));
  return written;
}

// Nothing is copied by the system here, so 0 tells the caller to copy the whole range itself, as
// after a partial copy on POSIX.
Result<std::uint64_t> File::copyInSystem(File&, std::uint64_t, std::uint64_t) { return 0; }

Result<void> File::seek(std::uint64_t offset) {
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(offset);
  if (!::SetFilePointerEx(handleOf(*this), to, nullptr, FILE_BEGIN)) {
    return osError("seek", path, ::GetLastError());
  }
  return {};
}

Result<std::uint64_t> File::position() {
  LARGE_INTEGER at{};
  if (!::SetFilePointerEx(handleOf(*this), LARGE_INTEGER{}, &at, FILE_CURRENT)) {
    return osError("seek", path, ::GetLastError());
  }
  return static_cast<std::uint64_t>(at.QuadPart);
}

Result<void> File::skip(std::uint64_t count) {
  if (count == 0) return {};
  LARGE_INTEGER by{};
  by.QuadPart = static_cast<LONGLONG>(count);
  if (!::SetFilePointerEx(handleOf(*this), by, nullptr, FILE_CURRENT)) {
    return osError("seek", path, ::GetLastError());
  }
  return {};
}

Result<std::uint64_t> File::size() {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handleOf(*this), &size)) return osError("stat", path, ::GetLastError());
  return static_cast<std::uint64_t>(std::max<LONGLONG>(size.QuadPart, 0));
}

Result<void> File::truncate(std::uint64_t size) {
  // Sets the end of the file by value, so the handle's position is neither used nor moved.
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (!::SetFileInformationByHandle(handleOf(*this), FileEndOfFileInfo, &end, sizeof end)) {
    return osError("truncate", path, ::GetLastError());
  }
  return {};
}

Result<FileId> File::id() {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handleOf(*this), &info)) {
    return osError("stat", path, ::GetLastError());
  }
  return idOf(info);
}

bool File::isRegular() {
  BY_HANDLE_FILE_INFORMATION info{};
  // Pipes and consoles fail the disk test, and a folder, which is on a disk too, fails the
  // attribute test.
  return ::GetFileType(handleOf(*this)) == FILE_TYPE_DISK &&
         ::GetFileInformationByHandle(handleOf(*this), &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

Result<bool> File::tryLock() {
  OVERLAPPED whole{};
  // The range starts at offset 0 and has the greatest length the two 32-bit halves can express, so
  // it covers the whole file however it grows. The lock goes away when the handle is closed.
  if (::LockFileEx(handleOf(*this), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                   MAXDWORD, MAXDWORD, &whole)) {
    return true;
  }
  const DWORD code = ::GetLastError();
  if (code == ERROR_LOCK_VIOLATION) return false;
  return osError("lock", path, code);
}

Result<void> File::close() {
  if (!isOpen()) return {};
  // native is marked closed before the call's result is known, so the destructor never closes the
  // same handle twice.
  if (!::CloseHandle(reinterpret_cast<HANDLE>(std::exchange(native, kClosed)))) {
    return osError("close", path, ::GetLastError());
  }
  return {};
}

Result<File> openFile(const std::string& path, OpenMode mode, unsigned permissions) {
  (void)permissions;  // Windows has no permission bits; the folder's access rules apply
  // These defaults are what ReadWrite uses: open the file or create it, and leave existing
  // contents alone. The other modes change only what differs.
  DWORD access = GENERIC_READ | GENERIC_WRITE;
  DWORD disposition = OPEN_ALWAYS;
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  bool noLinks = false;
  switch (mode) {
    case OpenMode::Read:
      access = GENERIC_READ;
      disposition = OPEN_EXISTING;
      break;
    case OpenMode::ReadWrite:
      noLinks = true;
      break;
    case OpenMode::Truncate:
      disposition = CREATE_ALWAYS;
      break;
    case OpenMode::WriteExisting:
      access = GENERIC_WRITE;
      disposition = OPEN_EXISTING;
      break;
    case OpenMode::CreateExclusive:
      access = GENERIC_WRITE;
      disposition = CREATE_NEW;
      noLinks = true;
      break;
  }
  // Opens a link itself instead of its target, so that isLink below can see it. Without the flag
  // the handle would already belong to the target.
  if (noLinks) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  File file;
  file.path = path;
  const HANDLE handle = ::CreateFileW(win32::wide(path).c_str(), access, kShareAll, nullptr,
                                      disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // Read before pathKind, whose own system calls may replace the last error.
    const DWORD code = ::GetLastError();
    // Windows denies the opening of a folder as a file; say what POSIX says.
    if (code == ERROR_ACCESS_DENIED && pathKind(path) == PathKind::Folder) {
      return fail("open " + path + ": " + systemErrorText(EISDIR));
    }
    return osError("open", path, code);
  }
  file.native = reinterpret_cast<std::intptr_t>(handle);
  // file already owns the handle, so returning the error here closes it as well.
  if (noLinks && isLink(handle)) return fail("open " + path + ": is a symbolic link");
  // Truncation waits until the handle is known to be a regular file, since this mode also opens
  // devices and pipes, which have no length to cut.
  if (mode == OpenMode::WriteExisting && file.isRegular()) TRY_VOID(file.truncate(0));
  return file;
}

Result<FileId> fileIdOf(const std::string& path) {
  const win32::OwnedHandle file = openToLookAt(path);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file.valid() || !::GetFileInformationByHandle(file.handle, &info)) {
    return osError("stat", path, ::GetLastError());
  }
  return idOf(info);
}

Result<ResolvedFile> resolveFile(const std::string& path) {
  const win32::OwnedHandle file = openToLookAt(path);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file.valid() || !::GetFileInformationByHandle(file.handle, &info)) {
    return osError("stat", path, ::GetLastError());
  }
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size =
        ::GetFinalPathNameByHandleW(file.handle, full.data(), static_cast<DWORD>(full.size()), 0);
    if (size == 0) return osError("stat", path, ::GetLastError());
    // On success the result is the length without the final null, so it is below the buffer size.
    // Otherwise it is the size needed: a result of 300 enlarges the buffer to 301 and asks again,
    // in a loop because the file may be renamed in between.
    if (size < full.size()) {
      full.resize(size);
      break;
    }
    full.resize(size + 1);
  }
  // The system's form of the name starts \\?\ (or \\?\UNC\ for a share).
  if (full.starts_with(L"\\\\?\\UNC\\")) {
    // The longer prefix is tested first because it also begins with the shorter one.
    // \\?\UNC\srv\share\a becomes \\srv\share\a, and \\?\C:\a becomes C:\a.
    full.replace(0, 8, L"\\\\");
  } else if (full.starts_with(L"\\\\?\\")) {
    full.erase(0, 4);
  }
  ResolvedFile resolved{win32::utf8(full), {}};
  resolved.stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  win32::unixTime(info.ftLastWriteTime, resolved.stamp.modifiedSeconds,
                  resolved.stamp.modifiedNanoseconds);
  return resolved;
}

Result<void> removeFile(const std::string& path) {
  if (!::DeleteFileW(win32::wide(path).c_str())) {
    const DWORD error = ::GetLastError();
    // The second code means that a parent folder is missing; either way there is no file left to
    // remove.
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      return osError("remove", path, error);
    }
  }
  return {};
}

}  // namespace base
