#include "internal/base/environment.h"
#include "internal/base/folders.h"

namespace base {

std::string homeFolder() { return environmentValue("HOME"); }

std::string tempFolder() {
  const std::string tmp = environmentValue("TMPDIR");
  return tmp.empty() ? "/tmp" : tmp;
}

// Data is installed with the system's packages.
std::string bundledDataFolder() { return ""; }

}  // namespace base
