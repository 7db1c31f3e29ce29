// The shape of the frames an input delivers, and the conversions between
// time and frame positions that every cut is computed with.
#pragma once

#include <cstdint>

#include "internal/base/core/duration.h"

namespace audio {

struct AudioFormat {
  int64_t Rate = 0;        // frames per second, at least 1
  int Channels = 0;        // at least 1
  int BytesPerSample = 0;  // 1 (unsigned), 2 or 3 (signed, little-endian)

  int64_t frameSize() const { return int64_t{Channels} * BytesPerSample; }
};

// frames(d) = d × rate / 1e9 and time(n) = n × 1e9 / rate, truncated toward
// zero. Long durations and high rates cannot overflow; a result beyond 64
// bits saturates.
int64_t framesIn(base::Duration d, int64_t rate);
base::Duration timeAt(int64_t frame, int64_t rate);

}  // namespace audio
