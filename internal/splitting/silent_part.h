// How loud a part is, measured as the cut rules' quiet test measures a
// frame, so that a part of silence, in which a transcription service would
// find words that were never said, can be told by the recording's own
// loudness rather than by full scale.
#pragma once

#include <string>

#include "internal/base/core/error.h"

namespace splitting {

// The loudest frame of the WAV file at path: the magnitudes of its first
// two channels summed and divided by the channel count, in 0 … 1 of full
// scale. Frames no sample of which is more than one step from zero (8-bit
// silence, dither) count as 0. Errors: the WAV reader's and the system's.
base::Result<double> partPeak(const std::string& path);

}  // namespace splitting
