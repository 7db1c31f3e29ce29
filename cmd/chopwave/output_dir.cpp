#include "cmd/chopwave/output_dir.h"

#include <filesystem>

namespace chopwave {

std::string defaultOutDir(const std::string& input) {
  // The last element ignores trailing slashes; the folder is everything
  // before the last slash.
  std::string element = input;
  while (element.size() > 1 && element.back() == '/') element.pop_back();
  if (const size_t slash = element.rfind('/'); slash != std::string::npos && element != "/") {
    element.erase(0, slash + 1);
  }
  const size_t lastSlash = input.rfind('/');
  const std::string folder = lastSlash == std::string::npos ? "" : input.substr(0, lastSlash + 1);
  return (std::filesystem::path(folder) / (element + "_parts")).lexically_normal().string();
}

}  // namespace chopwave
