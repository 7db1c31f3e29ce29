#include "internal/splitting/cutter.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "internal/audio/audio_format.h"
#include "internal/base/core/checked_math.h"

namespace splitting {
namespace {

// maxLen ± tolerance come from the command line and can be anything: the
// sum saturates instead of wrapping.
base::Duration saturatingSum(base::Duration a, base::Duration b, bool subtract) {
  const auto sum =
      subtract ? base::checkedSub(a.count(), b.count()) : base::checkedAdd(a.count(), b.count());
  if (!sum) {
    return base::Duration(a.count() < 0 ? std::numeric_limits<int64_t>::min()
                                        : std::numeric_limits<int64_t>::max());
  }
  return base::Duration(*sum);
}

// a + b - 1 for frame positions, saturating: the rules' counts can be huge.
int64_t lastFrameOf(int64_t a, int64_t b) {
  const auto sum = base::checkedAdd(a, b - 1);
  if (!sum)
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return *sum;
}

}  // namespace

int64_t nextPossibleCut(const Cutter& c) {
  // The hard cut: curLen reaches maxTolSamples.
  int64_t next = lastFrameOf(c.segmentStart, c.rules.maxTolSamples);
  if (c.lastSilence - c.segmentStart > c.rules.minPartSamples) {
    // The pause cut: curLen reaches minSamples, and curLen reaches
    // maxSamples or the pause's middle lies silenceSamples back.
    const int64_t ready = std::min(lastFrameOf(c.segmentStart, c.rules.maxSamples),
                                   lastFrameOf(c.lastSilence, c.rules.silenceSamples));
    next = std::min(next, std::max(lastFrameOf(c.segmentStart, c.rules.minSamples), ready));
  }
  return std::max(next, c.pos);
}

CutRules cutRules(base::Duration maxLen, base::Duration tolerance, int64_t rate) {
  return CutRules{
      .silenceSamples = audio::framesIn(std::chrono::milliseconds(500), rate),
      .maxSamples = audio::framesIn(maxLen, rate),
      .minSamples = audio::framesIn(saturatingSum(maxLen, tolerance, true), rate),
      .maxTolSamples = audio::framesIn(saturatingSum(maxLen, tolerance, false), rate),
      .minPartSamples = audio::framesIn(maxLen / 10, rate),
  };
}

}  // namespace splitting
