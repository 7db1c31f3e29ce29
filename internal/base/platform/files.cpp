#include "internal/base/platform/files.h"

#include <utility>

#include "internal/base/core/paths.h"

// What the files facility does the same way on every platform, over the
// platform's pending files and mappings.
namespace base {

Result<std::vector<std::string>> makeDirsNoted(const std::string& path) {
  std::vector<std::string> missing;
  for (std::string folder = path; !folder.empty() && !nameExists(folder);) {
    missing.push_back(folder);
    size_t end = folder.size();
    while (end > 1 && isPathSeparator(folder[end - 1])) end--;
    const size_t separator = lastSeparator(std::string_view(folder).substr(0, end));
    if (separator == std::string::npos || separator == 0) break;
    folder.resize(separator);
  }
  TRY_VOID(makeDirs(path));
  return missing;
}

void removeEmptyFolders(const std::vector<std::string>& made) {
  for (const std::string& folder : made) {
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
  other.tempPath.clear();
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : bytes(std::exchange(other.bytes, {})),
      mapping(std::exchange(other.mapping, nullptr)),
      readBytes(std::move(other.readBytes)) {
  if (mapping == nullptr) bytes = readBytes;
}

}  // namespace base
