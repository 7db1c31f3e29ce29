// An open file that owns its handle: closed when the File goes, and named by
// its path in every error ("read talk.wav: input/output error"). The one
// place where the platform's file handles live; callers see only File.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "internal/base/core/error.h"

namespace base {

// Which file a handle or path leads to, whatever its name.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  bool operator==(const FileId&) const = default;
};

enum class OpenMode {
  Read,             // an existing file, read only
  ReadWrite,        // read and write, created if absent, kept as it is
  Truncate,         // read and write, created if absent, emptied
  WriteExisting,    // something that is there (a device, a pipe), written from its start
  CreateExclusive,  // write only, a new file: fails when anything has the name
};

struct File {
  std::string path;

  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  bool isOpen() const;

  // Reads up to size bytes from the current position; fewer only at the
  // end. subject names the file in errors in place of its path.
  Result<std::size_t> read(void* buffer, std::size_t size, std::string_view subject = {});
  // The same at offset, leaving the position alone; threads may read one
  // file at their own offsets at once.
  Result<std::size_t> readAt(void* buffer, std::size_t size, std::uint64_t offset);
  // Writes all of data at the current position.
  Result<void> write(std::string_view data, std::string_view subject = {});
  // Writes all of data at offset, leaving the position alone.
  Result<void> writeAt(std::string_view data, std::uint64_t offset);
  // Copies up to size bytes at offset of this file to the current position
  // of to, inside the system where it can, so that the bytes never pass
  // through the program; fewer only at this file's end. Returns the count.
  Result<std::uint64_t> copyTo(File& to, std::uint64_t offset, std::uint64_t size);
  Result<void> seek(std::uint64_t offset);
  Result<std::uint64_t> position();
  Result<void> skip(std::uint64_t count);  // from the current position
  Result<std::uint64_t> size();
  Result<void> truncate(std::uint64_t size);
  Result<FileId> id();
  // Whether the file is a regular file (not a device, a pipe or a folder).
  bool isRegular();
  // Takes the whole file's exclusive lock without waiting, held until the
  // file is closed: false when another open of it holds the lock.
  // "lock <path>: <cause>" when the system cannot lock it.
  Result<bool> tryLock();
  // Closes the file, reporting what the system reports; the destructor
  // closes silently.
  Result<void> close();

  // The platform's handle: a descriptor on POSIX, a HANDLE on Windows.
  std::intptr_t native = -1;

 private:
  // What the system copies itself of copyTo's range, up to its first
  // refusal: 0 where it never can.
  Result<std::uint64_t> copyInSystem(File& to, std::uint64_t offset, std::uint64_t size);
};

// Errors: "open <path>: <cause>", and for the modes that never follow a
// link (ReadWrite, CreateExclusive) "open <path>: is a symbolic link" when a
// link has the name. New files get mode before the process's mask.
Result<File> openFile(const std::string& path, OpenMode mode, unsigned permissions = 0666);

// The id of the file that path leads to, following links.
Result<FileId> fileIdOf(const std::string& path);

// What tells one version of a file from another: its size and when it was
// last written (seconds and nanoseconds since 1970).
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
};

// The file that path leads to: its absolute path with every link resolved,
// and its stamp. "stat <path>: <cause>" when it cannot be looked at.
struct ResolvedFile {
  std::string path;
  FileStamp stamp;
};
Result<ResolvedFile> resolveFile(const std::string& path);

// Removes the name (not what a link leads to). "remove <path>: <cause>";
// a name that is not there is no failure.
Result<void> removeFile(const std::string& path);

}  // namespace base
