// Whether the output file can be written, found out before anything is
// made or sent, so that a long run never ends in an output it cannot save.
#pragma once

#include <string>

#include "internal/base/core/error.h"

namespace dubcast {

// path's folder exists and takes a new file, and path is no folder. A
// device or pipe is not opened ahead, since a reader would take the early
// close for the end. Errors begin "failed to save output file: ".
base::Result<void> checkOutputWritable(const std::string& path);

}  // namespace dubcast
