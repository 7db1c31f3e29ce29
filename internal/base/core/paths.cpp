/*
 * Works on path text alone and never looks at the file system. The name and extension functions
 * build on the last separator and return views into the caller's string, which must outlive them.
 * cleanPath sets the volume aside, splits the rest into elements and rebuilds it, and joinPath
 * passes its result through that. The separator constant decides at compile time whether drives
 * and shares are recognized.
 */
#include "internal/base/core/paths.h"

#include <algorithm>

#include <vector>

namespace base {
namespace {

// The length of the volume that path starts with: a drive ("C:") or a share
// ("\\host\share"), on Windows; none elsewhere.
size_t volumeLength(std::string_view path) {
  if (kPathSeparator == '/') return 0;
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    return 2;
  }
  if (path.size() > 2 && isPathSeparator(path[0]) && isPathSeparator(path[1]) &&
      !isPathSeparator(path[2])) {
    size_t end = 2;
    // Covers host and share, stepping over the separator between them but not the one after:
    // "\\host\share\x" gives 12.
    for (int element = 0; element < 2; element++) {
      while (end < path.size() && !isPathSeparator(path[end])) end++;
      if (element == 0 && end < path.size()) end++;
    }
    return end;
  }
  return 0;
}

}  // namespace

size_t lastSeparator(std::string_view path) {
  // The test comes before the decrement takes effect in the body, so the unsigned index runs down
  // to 0 and an empty path skips the loop.
  for (size_t i = path.size(); i-- > 0;) {
    if (isPathSeparator(path[i])) return i;
  }
  return std::string_view::npos;
}

std::string_view baseName(std::string_view path) {
  const size_t separator = lastSeparator(path);
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string_view extensionOf(std::string_view path) {
  const std::string_view name = baseName(path);
  const size_t dot = name.rfind('.');
  // A leading dot marks a hidden name, not an extension.
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot);
}

std::string_view withoutExtension(std::string_view path) {
  return path.substr(0, path.size() - extensionOf(path).size());
}

std::string cleanPath(std::string_view path) {
  std::string volume(path.substr(0, volumeLength(path)));
  for (char& c : volume) {
    if (isPathSeparator(c)) c = kPathSeparator;
  }
  path.remove_prefix(volume.size());
  const bool rooted = !path.empty() && isPathSeparator(path.front());
  std::vector<std::string_view> parts;
  size_t from = 0;
  // Running up to and including path.size() lets the last element be taken; the empty one after a
  // trailing separator is dropped.
  while (from <= path.size()) {
    size_t end = from;
    while (end < path.size() && !isPathSeparator(path[end])) end++;
    const std::string_view part = path.substr(from, end - from);
    from = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." cancels a named element but not another "..", so "../../a" keeps both and
      // "out/../deck" becomes "deck".
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
        continue;
      }
      if (rooted) continue;  // nothing above the root
    }
    parts.push_back(part);
  }
  std::string out = volume;
  if (rooted) out += kPathSeparator;
  for (size_t i = 0; i < parts.size(); i++) {
    if (i > 0) out += kPathSeparator;
    out += parts[i];
  }
  // Everything cancelled out, as in "a/..", which is the current directory.
  if (out.size() == volume.size()) out += '.';
  return out;
}

std::string joinPath(std::string_view dir, std::string_view name) {
  // Joining an empty dir would put a separator in front and turn "a.png" into "/a.png". When both
  // are empty the result stays empty.
  if (dir.empty()) return name.empty() ? std::string() : cleanPath(name);
  std::string joined(dir);
  joined += kPathSeparator;
  joined += name;
  return cleanPath(joined);
}

std::string fileArgument(const std::string& path) {
  const size_t colon = path.find(':');
  const bool driveLetter = kPathSeparator == '\\' && colon == 1;
  // Only a colon before the first separator can end a protocol name: "concat:a.wav" gets "./",
  // "parts/b:c.wav" does not.
  const bool protocol = colon != std::string::npos && !driveLetter &&
                        std::ranges::none_of(path.substr(0, colon), isPathSeparator);
  return path.starts_with('-') || protocol ? "./" + path : path;
}

}  // namespace base
