// File helpers with the kit's rules: folders 0755 with their parents, text
// outputs 0644, and files that a later run trusts written under a temporary
// name and renamed into place only when complete. Permission bits are
// before the process's file-creation mask. Error texts name the operation
// and the path ("open talk.txt: no such file or directory").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "internal/base/core/error.h"
#include "internal/base/platform/file.h"
#include "internal/base/platform/interrupted_removal.h"

namespace base {

Result<void> makeDirs(const std::string& path);

// makeDirs, returning the folders it created, deepest first, so that a run
// that ends with nothing in them can take them away again.
Result<std::vector<std::string>> makeDirsNoted(const std::string& path);

// Removes the folders makeDirsNoted created, deepest first, as long as they
// are empty.
void removeEmptyFolders(const std::vector<std::string>& made);

// Creates a new folder, private to the user, named prefix and six random
// letters or digits, and returns its path. Fails with "mkdir <path>: <cause>".
Result<std::string> makeUniqueFolder(const std::string& prefix);

Result<std::string> readFile(const std::string& path);

// The most bytes of a file that holds a key or a token, and of one that
// holds settings or a text to speak: far beyond any real one.
inline constexpr std::uint64_t kMaxKeyFileSize = 64 << 10;
inline constexpr std::uint64_t kMaxSettingsFileSize = 1 << 20;

// The whole of a file a user names for a small input: a regular file of at
// most maxSize bytes, so that a device (/dev/zero), a pipe or a folder never
// makes a program wait or grow. Errors: those of opening it, "read <path>:
// not a regular file", "read <path>: larger than 1 MiB".
Result<std::string> readBoundedFile(const std::string& path, std::uint64_t maxSize);

// Creates or truncates path and writes data in one go.
Result<void> writeFile(const std::string& path, std::string_view data, unsigned mode = 0644);

bool pathExists(const std::string& path);

// Whether path leads to a regular file, a folder, something else (a device,
// a pipe), or nothing.
enum class PathKind { None, Regular, Folder, Other };
PathKind pathKind(const std::string& path);

// Whether anything has the name, a link that leads nowhere included.
bool nameExists(const std::string& path);

// Gives the file the name to, replacing what had it.
// Error: "rename <to>: <cause>".
Result<void> renamePath(const std::string& from, const std::string& to);

// Removes the folder when it is empty; false when it is not removed.
bool removeEmptyFolder(const std::string& path);

// Whether both paths exist and name the same file (one device and inode), so
// that a file about to be written can be told apart from one being read.
bool isSameFile(const std::string& a, const std::string& b);

// The bytes this user may still write on the disk that holds folder.
// "statfs <folder>: <cause>" when the system cannot tell.
Result<std::uint64_t> freeSpace(const std::string& folder);

// A file being written in the folder of its final path, where nobody sees
// it until commit() puts it in place; otherwise the destructor removes it,
// so an interrupted write never leaves a file that looks finished. Where
// the file system allows it the file has no name at all (O_TMPFILE), so
// even a killed process leaves nothing behind; elsewhere it has a
// temporary name beside finalPath, which an interruption removes too.
struct PendingFile {
  std::string finalPath;
  // Opens the file being written: its temporary name, or for an unnamed
  // file its /proc/self/fd entry. Empty when written in place.
  std::string tempPath;
  File file;  // named by finalPath in errors
  bool unnamed = false;
  RemovedOnInterrupt temporaryName;  // held while tempPath names a file

  PendingFile() = default;
  PendingFile(PendingFile&& other) noexcept;
  PendingFile& operator=(PendingFile&&) = delete;
  ~PendingFile();

  Result<void> commit();
};

Result<PendingFile> createPendingFile(const std::string& finalPath, unsigned mode);

// A PendingFile that always has a temporary name beside finalPath, for a
// child process to write into by that name.
Result<PendingFile> createNamedPendingFile(const std::string& finalPath, unsigned mode);

// An output file: a PendingFile, or, where the path names something that is
// not a regular file (a device such as /dev/stdout, a pipe), that thing
// opened for writing directly.
Result<PendingFile> createOutputFile(const std::string& path, unsigned mode = 0644);

// A whole file's bytes without copying them: mapped when it is a regular
// file, read into memory otherwise (a pipe, a device).
struct MappedFile {
  std::string_view bytes;
  void* mapping = nullptr;
  std::string readBytes;

  MappedFile() = default;
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&&) = delete;
  ~MappedFile();
};

Result<MappedFile> mapFile(const std::string& path);

// writeFile through a PendingFile.
Result<void> replaceFile(const std::string& path, std::string_view data, unsigned mode = 0644);

// Writes data whole through createOutputFile.
Result<void> writeOutputFile(const std::string& path, std::string_view data, unsigned mode = 0644);

}  // namespace base
