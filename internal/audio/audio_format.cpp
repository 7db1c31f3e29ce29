#include "internal/audio/audio_format.h"

#include "internal/base/core/checked_math.h"

namespace audio {

// Rates are at most 2^32 (a WAV file states them in 32 bits, MP3 streams
// run at most at 48 kHz), as scaleSaturated needs.
int64_t framesIn(base::Duration d, int64_t rate) {
  return base::scaleSaturated(d.count(), static_cast<uint64_t>(rate), 1'000'000'000);
}

base::Duration timeAt(int64_t frame, int64_t rate) {
  return base::Duration(base::scaleSaturated(frame, 1'000'000'000, static_cast<uint64_t>(rate)));
}

}  // namespace audio
