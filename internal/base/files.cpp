/*
 * Writes a whole file in three steps, create a pending file, write the data, commit, where an
 * error in one step ends the sequence before commit; the move constructors hand over what a
 * pending file or mapping owns.
 */
#include "internal/base/files.h"

#include <utility>

// What the files facility does the same way on every platform, over the
// platform's pending files and mappings.
namespace base {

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
  // A moved-from string has an unspecified value, so it is emptied explicitly.
  other.tempPath.clear();
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : bytes(std::exchange(other.bytes, {})),
      mapping(std::exchange(other.mapping, nullptr)),
      readBytes(std::move(other.readBytes)) {
  // Without a mapping, bytes views readBytes, whose storage may change address when moved.
  if (mapping == nullptr) bytes = readBytes;
}

}  // namespace base
