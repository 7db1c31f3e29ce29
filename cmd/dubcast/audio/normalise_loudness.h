// Loudness normalisation as broadcast tools do it: the mix brought to a
// target by one gain, and where that gain would lift the true peak past its
// ceiling, a true-peak limiter holding it there, the gain raised by what the
// limiter takes from the loudness.
#pragma once

#include "cmd/dubcast/report.h"
#include "cmd/dubcast/timeline/mix_stream.h"
#include "internal/base/core/error.h"

namespace dubcast {

// Sets the gain of layers, and its peak ceiling when it needs one, so that
// the mix reads targetLufs with its true peak at most peakLimitDb. Each
// measurement is one pass over the mix. Silence is left as it is; a
// target that the ceiling puts out of reach is warned about.
base::Result<void> normaliseLoudness(MixLayers& layers, double targetLufs, double peakLimitDb,
                                     Report& report);

}  // namespace dubcast
