/*
 * Joins two path pieces by their text alone, without looking at the disk.
 */
#include "cmd/dubcast/paths.h"

#include <filesystem>

namespace dubcast {

std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return (std::filesystem::path(dir) / name).lexically_normal().string();
}

}  // namespace dubcast
