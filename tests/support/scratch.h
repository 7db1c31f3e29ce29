// A fresh folder per test, removed when the test passes and kept (and its
// path printed) when it fails, so the files can be looked at.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kit::testing {

struct ScratchDir {
  std::string path;

  ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir();

  // path + "/" + name
  std::string file(std::string_view name) const;
  // Writes a file in the folder and returns its path.
  std::string write(std::string_view name, std::string_view content) const;
  // Reads a file of the folder (or any path when name is absolute).
  std::string read(std::string_view name) const;
};

std::string readAll(const std::string& path);

void writeAll(const std::string& path, std::string_view content);

}  // namespace kit::testing
