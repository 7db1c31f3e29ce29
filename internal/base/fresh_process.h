// Work run in a copy of this process, for libraries whose global state
// carries over from one call to the next: the copy starts from this
// process's state, and whatever the work changes ends with it.
#pragma once

#include <functional>
#include <string>

#include "internal/base/error.h"

namespace base {

// Runs work in a child that starts as a copy of this process (forked on
// POSIX) and returns its bytes or its error.
Result<std::string> runInFreshProcess(const std::function<Result<std::string>()>& work);

}  // namespace base
