// The background's gain along the timeline: its volume away from speech,
// lowered by the duck while the dub speaks, with short ramps between so
// that the change is heard as a fade, not a click. The ramp down ends as the
// speech starts (the timeline is known ahead), the ramp up starts as it
// ends; speech closer together than the two ramps keeps the duck down.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "cmd/dubcast/timeline/timeline.h"

namespace dubcast {

struct Ducking {
  double volumeDb = -18;  // of the background away from speech
  double duckDb = 10;     // taken off it while the dub speaks
  int64_t attackSamples = 0;
  int64_t releaseSamples = 0;
};

// The ramps at a sample rate: 20 ms down, 50 ms up.
Ducking duckingAt(double volumeDb, double duckDb, int64_t sampleRate);

// Walks the placed clips (in timeline order, not overlapping) along with
// the samples asked for.
struct DuckCursor {
  const std::vector<SegmentInfo>* speech = nullptr;
  size_t next = 0;  // the first clip whose release may still lie ahead
};

// The linear gains of samples [from, from + gains.size()); each call
// continues at or after the samples of the one before.
void duckGains(const Ducking& ducking, DuckCursor& cursor, int64_t from, std::span<double> gains);

}  // namespace dubcast
