// Work run in a copy of this process, for libraries whose global state
// carries over from one call to the next: the copy starts from this
// process's state, and whatever the work changes ends with it.
#pragma once

#include <functional>
#include <string>

#include "internal/base/error.h"

namespace dubcast {

// Runs work in a forked child and returns its bytes or its error.
base::Result<std::string> runInFreshProcess(const std::function<base::Result<std::string>()>& work);

}  // namespace dubcast
