/*
 * Writes and recognises numbered file names, and deletes those above a given number. numberOf
 * accepts a name only if numberedName would write it back identically, so removeNumberedAbove
 * passes over names that merely resemble the pattern. It lists the folder before removing
 * anything, and does nothing if the listing fails.
 */
#include "internal/base/cli/numbered_names.h"

#include <fmt/format.h>

#include <charconv>

#include "internal/base/core/paths.h"
#include "internal/base/platform/dir_listing.h"
#include "internal/base/platform/file.h"

namespace base {

std::string numberedName(const NumberedNames& names, int64_t number) {
  return fmt::format("{}{:0{}}{}", names.prefix, number, names.width, names.suffix);
}

std::optional<int64_t> numberOf(const NumberedNames& names, std::string_view name) {
  // The strict size check leaves at least one character for the number and keeps prefix and suffix
  // from overlapping.
  if (name.size() <= names.prefix.size() + names.suffix.size() || !name.starts_with(names.prefix) ||
      !name.ends_with(names.suffix)) {
    return std::nullopt;
  }
  const std::string_view digits =
      name.substr(names.prefix.size(), name.size() - names.prefix.size() - names.suffix.size());
  int64_t number = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // Writing the number back rejects wrong zero filling: with width 3, "part_01.wav" reads as 1 but
  // is written "part_001.wav".
  if (ec != std::errc() || end != digits.data() + digits.size() || number < 1 ||
      numberedName(names, number) != name) {
    return std::nullopt;
  }
  return number;
}

void removeNumberedAbove(const std::string& dir, const NumberedNames& names, int64_t last) {
  const auto listed = listDir(dir.empty() ? "." : dir);
  if (!listed) return;
  for (const std::string& name : *listed) {
    if (const auto number = numberOf(names, name); number && *number > last) {
      (void)removeFile(joinPath(dir, name));
    }
  }
}

}  // namespace base
