// The body of a run once the options are valid: the key, the input, the
// plan, and then the dry-run report or the render.
#pragma once

#include <iosfwd>

#include "cmd/dubcast/config.h"
#include "internal/base/error.h"

namespace dubcast {

// Progress goes to out; the notices of requests sent again go to err.
base::Result<void> run(Config config, std::ostream& out, std::ostream& err);

}  // namespace dubcast
