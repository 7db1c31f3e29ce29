/*
 * Reads single variables with getenv and copies the process's environment, dropping each entry
 * whose name holdsSecret matches.
 */
#include <cstdlib>

#include "internal/base/environment.h"

extern char** environ;

namespace base {

std::string environmentValue(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  // getenv gives null for an unset name, from which no std::string may be built.
  return value != nullptr ? value : "";
}

std::vector<std::string> childEnvironment() {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; entry++) {
    const std::string_view variable = *entry;
    if (!holdsSecret(variable.substr(0, variable.find('=')))) env.emplace_back(variable);
  }
  return env;
}

}  // namespace base
