/*
 * Builds the shared file operations from the platform's primitives. Whole-file writes create a
 * pending file, write into it and commit; an early error return lets its destructor clean up. The
 * move constructors live here too, and each must leave its source with nothing to remove or unmap.
 */
#include "internal/base/platform/files.h"

#include <utility>

#include "internal/base/core/paths.h"

// What the files facility does the same way on every platform, over the
// platform's pending files and mappings.
namespace base {

// The list is gathered before makeDirs runs, since afterwards nothing is missing. For a/b/c where
// only a exists it is a/b/c, then a/b.
Result<std::vector<std::string>> makeDirsNoted(const std::string& path) {
  std::vector<std::string> missing;
  for (std::string folder = path; !folder.empty() && !nameExists(folder);) {
    missing.push_back(folder);
    size_t end = folder.size();
    while (end > 1 && isPathSeparator(folder[end - 1])) end--;
    // Trailing separators are left out of the search, so a/b/ leads to a and not back to a/b.
    const size_t separator = lastSeparator(std::string_view(folder).substr(0, end));
    if (separator == std::string::npos || separator == 0) break;
    folder.resize(separator);
  }
  TRY_VOID(makeDirs(path));
  return missing;
}

namespace {

// "64 KiB", "1 MiB", or a count of bytes.
std::string sizeText(std::uint64_t bytes) {
  // Only exact multiples get a unit: 1536 stays "1536 bytes", and 0 is kept out because it divides
  // evenly by anything.
  if (bytes != 0 && bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes != 0 && bytes % (1 << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

Result<std::string> readBoundedFile(const std::string& path, std::uint64_t maxSize) {
  const auto notRegular = [&] { return fail("read " + path + ": not a regular file"); };
  // Checked before opening too: opening a pipe waits for its writer.
  if (const PathKind kind = pathKind(path); kind == PathKind::Folder || kind == PathKind::Other) {
    return notRegular();
  }
  File file = TRY(openFile(path, OpenMode::Read));
  // The path may have come to name something else since the first check, so the opened file itself
  // is asked.
  if (!file.isRegular()) return notRegular();
  std::string data;
  char buffer[1 << 16];
  for (;;) {
    const size_t n = TRY(file.read(buffer, sizeof buffer));
    if (n == 0) return data;
    // Counts the bytes really read, so a file that grows meanwhile is still bounded. Exactly
    // maxSize bytes are accepted.
    if (data.size() + n > maxSize)
      return fail("read " + path + ": larger than " + sizeText(maxSize));
    data.append(buffer, n);
  }
}

void removeEmptyFolders(const std::vector<std::string>& made) {
  for (const std::string& folder : made) {
    // A folder that stays keeps its parents from being empty, so the rest need no attempt.
    if (!removeEmptyFolder(folder)) return;
  }
}

Result<void> replaceFile(const std::string& path, std::string_view data, unsigned mode) {
  PendingFile file = TRY(createPendingFile(path, mode));
  TRY_VOID(file.file.write(data));
  return file.commit();
}

Result<void> writeOutputFile(const std::string& path, std::string_view data, unsigned mode) {
  PendingFile file = TRY(createOutputFile(path, mode));
  TRY_VOID(file.file.write(data));
  return file.commit();
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : finalPath(std::move(other.finalPath)),
      tempPath(std::move(other.tempPath)),
      file(std::move(other.file)),
      unnamed(std::exchange(other.unnamed, false)),
      temporaryName(std::move(other.temporaryName)) {
  // A moved-from string may still hold text, and the source's destructor would then unlink the
  // file that now belongs to this object.
  other.tempPath.clear();
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : bytes(std::exchange(other.bytes, {})),
      mapping(std::exchange(other.mapping, nullptr)),
      readBytes(std::move(other.readBytes)) {
  // A short string keeps its characters inside the object, so the view must point into this
  // readBytes and not the source's.
  if (mapping == nullptr) bytes = readBytes;
}

}  // namespace base
