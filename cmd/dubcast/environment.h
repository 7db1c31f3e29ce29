#pragma once

#include <string>

#include "internal/base/platform/environment.h"

namespace dubcast {

// The value of an environment variable; empty when it is not set.
inline std::string environmentValue(const char* name) { return base::environmentValue(name); }

}  // namespace dubcast
