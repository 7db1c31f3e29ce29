#include "internal/base/platform/console.h"

namespace base {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

// POSIX streams carry bytes, and terminals take UTF-8 as they are.
void setUpStandardStreams() {}

bool startedByDoubleClick() { return false; }

}  // namespace base
