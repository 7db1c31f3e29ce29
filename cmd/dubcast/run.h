// The body of a run once the options are valid: the key, the input, the
// plan, and then the dry-run report or the render.
#pragma once

#include <iosfwd>

#include "cmd/dubcast/config.h"
#include "internal/base/error.h"

namespace dubcast {

base::Result<void> run(Config config, std::ostream& out);

}  // namespace dubcast
