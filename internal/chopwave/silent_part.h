// Whether a part holds nothing but quiet frames, by the cut rules' own
// quiet test: a part of silence, in which a transcription service would
// find words that were never said.
#pragma once

#include <string>

#include "internal/base/error.h"

namespace chopwave {

// Reads the WAV file at path up to its first loud frame (so a part with
// sound costs one block). Errors: the WAV reader's and the system's.
base::Result<bool> isSilentPart(const std::string& path);

}  // namespace chopwave
