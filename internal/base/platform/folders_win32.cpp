#include "internal/base/core/paths.h"
#include "internal/base/platform/environment.h"
#include "internal/base/platform/folders.h"
#include "internal/base/platform/win32.h"

namespace base {

std::string homeFolder() { return environmentValue("USERPROFILE"); }

std::string tempFolder() {
  wchar_t path[MAX_PATH + 1];
  const DWORD size = ::GetTempPathW(MAX_PATH + 1, path);
  std::string folder = win32::utf8(std::wstring_view(path, size));
  // Without its final backslash, as other folders are named.
  while (folder.size() > 1 && isPathSeparator(folder.back()) && !folder.ends_with(":\\")) {
    folder.pop_back();
  }
  return folder;
}

std::string userTempFolder(const std::string& name) { return joinPath(tempFolder(), name); }

// A Windows program comes as a folder that a user unpacks anywhere.
std::string bundledDataFolder() {
  const std::string program = win32::programPath();
  const size_t separator = lastSeparator(program);
  return separator == std::string::npos ? "." : program.substr(0, separator);
}

}  // namespace base
