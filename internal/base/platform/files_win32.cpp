/*
 * Carries out the file functions with the wide-character Win32 calls and reports failures as
 * errors that name the operation and the path. Output that must appear whole passes through a
 * PendingFile: it is created under a fresh name beside the final one, written, then closed and
 * renamed by commit; without a commit the destructor deletes it. An empty tempPath marks a file
 * written in place, for which commit only closes. Reading goes either through a loop into a string
 * or, for regular files, through a mapped view.
 */
#include "internal/base/platform/files.h"

#include <cerrno>

#include "internal/base/core/paths.h"
#include "internal/base/platform/crypto.h"
#include "internal/base/platform/win32.h"

namespace base {
namespace {

using win32::osError;
using win32::wide;

DWORD attributesOf(const std::string& path) { return ::GetFileAttributesW(wide(path).c_str()); }

// The invalid value has all its bits set, the directory bit among them, so it has to be ruled out
// first.
bool isFolder(const std::string& path) {
  const DWORD attributes = attributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// prefix and six random letters or digits.
std::string freshName(const std::string& prefix) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = prefix;
  for (const char c : randomBytes(6)) {
    // sizeof counts the closing zero, hence the minus one: 62 characters remain, and a byte of 200
    // gives index 14, 'O'.
    name += kLetters[static_cast<unsigned char>(c) % (sizeof kLetters - 1)];
  }
  return name;
}

// Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy, so
// the target never shows half written. MOVEFILE_WRITE_THROUGH holds the return until the move has
// reached the disk.
Result<void> replaceName(const std::string& from, const std::string& to) {
  if (!::MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return osError("rename", from + " " + to, ::GetLastError());
  }
  return {};
}

}  // namespace

// Recurses upwards until it meets an existing folder, then creates on the way back. For a/b/c with
// only a present, the call for a returns at once, then a/b and a/b/c are made. Folders already
// made stay when a later step fails.
Result<void> makeDirs(const std::string& path) {
  if (isFolder(path)) return {};
  if (attributesOf(path) != INVALID_FILE_ATTRIBUTES) {
    return osError("mkdir", path, ERROR_DIRECTORY);
  }
  // Create the parent first, then this folder.
  size_t end = path.size();
  while (end > 1 && isPathSeparator(path[end - 1])) end--;
  // Trailing separators are cut off first; otherwise the parent of "a/b/" would come out as "a/b",
  // the same folder again.
  const size_t separator = lastSeparator(path.substr(0, end));
  // No separator means a name in the current folder, and one at position 0 means the root; neither
  // has a parent to create.
  if (separator != std::string::npos && separator > 0) {
    TRY_VOID(makeDirs(path.substr(0, separator)));
  }
  if (!::CreateDirectoryW(wide(path).c_str(), nullptr)) {
    const DWORD error = ::GetLastError();
    // Another process may have made the folder since the check at the top; that counts as success,
    // but a file of that name does not.
    if (error == ERROR_ALREADY_EXISTS && isFolder(path)) return {};
    return osError("mkdir", path, error);
  }
  return {};
}

// Creating the folder is also the test for a free name, so two callers can't be given the same
// one. Only a name already taken leads to another try.
Result<std::string> makeUniqueFolder(const std::string& prefix) {
  for (;;) {
    std::string path = freshName(prefix);
    if (::CreateDirectoryW(wide(path).c_str(), nullptr)) return path;
    const DWORD error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS) return osError("mkdir", path, error);
  }
}

Result<std::string> readFile(const std::string& path) {
  File file = TRY(openFile(path, OpenMode::Read));
  std::string data;
  // The size only saves reallocations. The loop reads until 0 bytes come back, so a file that has
  // no size or changes meanwhile is still read to its end.
  if (const auto size = file.size()) data.reserve(*size);
  char buf[1 << 16];
  for (;;) {
    const size_t n = TRY(file.read(buf, sizeof buf));
    if (n == 0) break;
    data.append(buf, n);
  }
  return data;
}

Result<void> writeFile(const std::string& path, std::string_view data, unsigned mode) {
  File file = TRY(openFile(path, OpenMode::Truncate, mode));
  auto written = file.write(data);
  auto closed = file.close();
  // The file is closed in either case, and the first failure is the one reported: a close error
  // counts only when the write succeeded.
  if (written && !closed) return closed;
  return written;
}

bool pathExists(const std::string& path) { return attributesOf(path) != INVALID_FILE_ATTRIBUTES; }

PathKind pathKind(const std::string& path) {
  // Access 0 asks for the attributes only, full sharing keeps out of other programs' way, and
  // FILE_FLAG_BACKUP_SEMANTICS is required to open a folder. A path that cannot be opened counts
  // as None.
  const win32::OwnedHandle file(
      ::CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return PathKind::None;
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(file.handle) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandle(file.handle, &info)) {
    return PathKind::Other;
  }
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Folder
                                                                 : PathKind::Regular;
}

bool nameExists(const std::string& path) { return pathExists(path); }

Result<void> renamePath(const std::string& from, const std::string& to) {
  if (!::MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return osError("rename", to, ::GetLastError());
  }
  return {};
}

// RemoveDirectoryW refuses a folder that holds anything, so no content can be lost here; every
// failure comes back as false.
bool removeEmptyFolder(const std::string& path) {
  return ::RemoveDirectoryW(wide(path).c_str()) != 0;
}

Result<std::uint64_t> freeSpace(const std::string& folder) {
  ULARGE_INTEGER available{};
  // The first result is what this user may still use, quotas included, rather than all the free
  // space of the volume.
  if (!::GetDiskFreeSpaceExW(win32::wide(folder).c_str(), &available, nullptr, nullptr)) {
    return win32::osError("statfs", folder, ::GetLastError());
  }
  return std::uint64_t{available.QuadPart};
}

bool isSameFile(const std::string& a, const std::string& b) {
  const auto idA = fileIdOf(a);
  const auto idB = fileIdOf(b);
  // Both ids must be found, so two missing files are not the same file.
  return idA && idB && *idA == *idB;
}

// Closes before deleting, because a file deleted while a handle is open can keep its name until
// that handle closes. After a successful commit tempPath is empty and nothing is deleted.
PendingFile::~PendingFile() {
  (void)file.close();
  if (!tempPath.empty()) ::DeleteFileW(wide(tempPath).c_str());
}

Result<void> PendingFile::commit() {
  if (!tempPath.empty()) file.path = tempPath;
  // The file is closed before the rename, so an error at closing leaves the old file in place.
  // tempPath is still set then, and the destructor removes the temporary file.
  TRY_VOID(file.close());
  if (tempPath.empty()) return {};  // written in place
  TRY_VOID(replaceName(tempPath, finalPath));
  // The temporary name is gone after the rename, so both the destructor and the interrupt cleanup
  // must forget it.
  tempPath.clear();
  temporaryName.release();
  return {};
}

namespace {

// The file under a fresh name beside finalPath. shareWrite lets another
// process open it for writing by that name.
Result<PendingFile> createTemporaryBeside(const std::string& finalPath, bool shareWrite) {
  DWORD share = FILE_SHARE_READ | FILE_SHARE_DELETE;
  if (shareWrite) share |= FILE_SHARE_WRITE;
  PendingFile pending;
  pending.finalPath = finalPath;
  // Lives from before the file exists until its name is registered in temporaryName.
  const NameBeingMade making;
  for (;;) {
    const std::string name = freshName(finalPath + ".tmp-");
    // CREATE_NEW fails when the name is taken, so a file of someone else is never opened; the loop
    // then draws another name.
    const HANDLE handle = ::CreateFileW(wide(name).c_str(), GENERIC_READ | GENERIC_WRITE, share,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_EXISTS) continue;
      return osError("open", finalPath, error);
    }
    pending.tempPath = name;
    pending.temporaryName = RemovedOnInterrupt(name);
    pending.file.path = finalPath;
    pending.file.native = reinterpret_cast<std::intptr_t>(handle);
    return pending;
  }
}

}  // namespace

// Windows has no unnamed files: the file is written under a fresh name
// beside its final one.
Result<PendingFile> createPendingFile(const std::string& finalPath, unsigned mode) {
  (void)mode;  // Windows has no permission bits; the folder's access rules apply
  return createTemporaryBeside(finalPath, false);
}

Result<PendingFile> createNamedPendingFile(const std::string& finalPath, unsigned mode) {
  (void)mode;
  return createTemporaryBeside(finalPath, true);
}

Result<PendingFile> createOutputFile(const std::string& path, unsigned mode) {
  const PathKind kind = pathKind(path);
  // A file beside a folder could never replace it: refused now, as opening
  // the folder for writing is refused on Linux, rather than at the rename.
  if (kind == PathKind::Folder) return fail("open " + path + ": " + systemErrorText(EISDIR));
  // A missing path or a regular file gets a temporary file to rename. A device must be opened
  // itself, as below, with tempPath left empty.
  if (kind != PathKind::Other) return createPendingFile(path, mode);
  PendingFile file;
  file.finalPath = path;
  file.file = TRY(openFile(path, OpenMode::WriteExisting));
  return file;
}

MappedFile::~MappedFile() {
  if (mapping != nullptr) ::UnmapViewOfFile(mapping);
}

Result<MappedFile> mapFile(const std::string& path) {
  File file = TRY(openFile(path, OpenMode::Read));
  MappedFile mapped;
  if (!file.isRegular()) {
    mapped.readBytes = TRY(readFile(path));
    mapped.bytes = mapped.readBytes;
    return mapped;
  }
  const std::uint64_t size = TRY(file.size());
  // CreateFileMappingW refuses an empty file, so the result keeps its empty bytes and null
  // mapping.
  if (size == 0) return mapped;  // nothing to map
  // The section and the file are closed on return; the view alone keeps the mapped content alive
  // until UnmapViewOfFile.
  const win32::OwnedHandle section(::CreateFileMappingW(reinterpret_cast<HANDLE>(file.native),
                                                        nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!section.valid()) return osError("read", path, ::GetLastError());
  void* view = ::MapViewOfFile(section.handle, FILE_MAP_READ, 0, 0, 0);
  if (view == nullptr) return osError("read", path, ::GetLastError());
  mapped.mapping = view;
  // The view covers whole pages, so the length has to come from the file's size.
  mapped.bytes = std::string_view(static_cast<const char*>(view), static_cast<size_t>(size));
  return mapped;
}

}  // namespace base
