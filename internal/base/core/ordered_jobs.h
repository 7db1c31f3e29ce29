// Work on numbered items done by several threads at once, looking from
// outside as if done one after another: each item's output is held until
// every item before it is done, and the failure reported is the first in
// item order. Items past a failed one are not started (those already
// running finish, and their output is dropped), as a run that stops at that
// item would never have made them.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>

#include "internal/base/core/error.h"

namespace base {

// Runs work(i, out) for i = 0 .. count - 1 on up to jobs threads (on the
// calling thread alone when jobs is 1); out is the item's own buffer, passed
// on to `out` in order. After each item's output went out, shown (when set)
// is told how many items have, one call at a time. Returns the error of the
// first failed item.
Result<void> runOrdered(size_t count, int jobs,
                        const std::function<Result<void>(size_t, std::ostream&)>& work,
                        std::ostream& out, const std::function<void(size_t)>& shown = {});

}  // namespace base
