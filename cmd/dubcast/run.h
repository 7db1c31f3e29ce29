// The body of a run once the options are valid: the key, the input, the
// plan, and then the dry-run report or the render.
#pragma once

#include <iosfwd>

#include "cmd/dubcast/config.h"
#include "internal/base/core/error.h"

namespace dubcast {

// Progress is reported on out, as much as config.Quiet lets through; the
// notices of requests sent again go to err.
// progressBar, when not null, is the terminal that shows a bar over the clips.
base::Result<void> run(Config config, std::ostream& out, std::ostream& err,
                       std::ostream* progressBar = nullptr);

}  // namespace dubcast
