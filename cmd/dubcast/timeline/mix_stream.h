// The finished mix as a stream of sample blocks, for outputs that need more
// than the dub's 16-bit samples: each clip at its place (divided by the
// mix's divisor), the background under it at its ducked gain, all times one
// gain, held below a true-peak ceiling when one is set, and silence on to
// the output's end. Nothing is held beyond one
// block and the clip being copied, so a pass can be made twice (measure,
// then write) whatever the talk's length.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "cmd/dubcast/delivery/background_track.h"
#include "cmd/dubcast/timeline/ducking.h"
#include "cmd/dubcast/timeline/mixer.h"
#include "internal/base/core/error.h"

namespace dubcast {

struct MixLayers {
  const Mix* mix = nullptr;
  int64_t totalSamples = 0;               // at least mix->totalSamples
  BackgroundTrack* background = nullptr;  // none when null
  Ducking ducking;
  double gain = 1;         // linear, over everything
  double peakCeiling = 0;  // linear; the true-peak limiter's ceiling, 0: no limiter
};

using SampleSink = std::function<base::Result<void>(std::span<const double>)>;

// Hands the mix to sink block by block, from its first sample. Errors: a
// clip's or the background's reading error, or the sink's.
base::Result<void> streamMix(const MixLayers& layers, const SampleSink& sink);

}  // namespace dubcast
