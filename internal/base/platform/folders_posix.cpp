/*
 * Finds the user's folders from environment variables, looked up anew on each call.
 */
#include <unistd.h>

#include "internal/base/core/paths.h"
#include "internal/base/platform/environment.h"
#include "internal/base/platform/folders.h"

namespace base {

std::string homeFolder() { return environmentValue("HOME"); }

std::string tempFolder() {
  const std::string tmp = environmentValue("TMPDIR");
  return tmp.empty() ? "/tmp" : tmp;
}

// getuid gives the real user id, so a set-user-id program still uses the folder name of the user
// who started it.
std::string userTempFolder(const std::string& name) {
  return joinPath(tempFolder(), name + "-" + std::to_string(::getuid()));
}

// Data is installed with the system's packages.
std::string bundledDataFolder() { return ""; }

}  // namespace base
