#include "cmd/chopwave/output_dir.h"

#include "internal/base/core/paths.h"

namespace chopwave {

std::string defaultOutDir(const std::string& input) {
  // The last element ignores trailing separators; the folder is everything
  // before the last separator.
  std::string element = input;
  while (element.size() > 1 && base::isPathSeparator(element.back())) element.pop_back();
  if (const size_t slash = base::lastSeparator(element);
      slash != std::string::npos && !(element.size() == 1 && base::isPathSeparator(element[0]))) {
    element.erase(0, slash + 1);
  }
  const size_t lastSlash = base::lastSeparator(input);
  const std::string folder = lastSlash == std::string::npos ? "" : input.substr(0, lastSlash + 1);
  return base::joinPath(folder, element + "_parts");
}

}  // namespace chopwave
