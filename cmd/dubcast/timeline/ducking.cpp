/*
 * Turns the placed clips into one linear gain per background sample. duckingAt fixes the ramps as
 * sample counts; duckGains then walks forward in time, dropping clips whose release is over and
 * taking the strongest duck among those in reach. The cursor never moves back, so calls sharing
 * one must go forward in time.
 */
#include "cmd/dubcast/timeline/ducking.h"

#include <algorithm>
#include <cmath>

namespace dubcast {
namespace {

constexpr double kAttackSeconds = 0.020;
constexpr double kReleaseSeconds = 0.050;

double linearGain(double db) { return std::pow(10.0, db / 20.0); }

// How far the duck is down at sample t for one clip: 1 while it speaks,
// rising linearly to 1 over the attack before it, falling over the
// release after it.
double duckAmount(const Ducking& ducking, const SegmentInfo& clip, int64_t t) {
  if (t >= clip.RenderStart && t < clip.RenderEnd) return 1;
  if (t < clip.RenderStart) {
    const int64_t ahead = clip.RenderStart - t;
    if (ahead > ducking.attackSamples) return 0;
    // The extra 1 keeps the ramp strictly between 0 and 1: with 20 attack samples it climbs from
    // 1/21, 20 samples ahead, to 20/21 just before the speech.
    return 1 - static_cast<double>(ahead) / static_cast<double>(ducking.attackSamples + 1);
  }
  const int64_t after = t - clip.RenderEnd + 1;
  if (after > ducking.releaseSamples) return 0;
  return 1 - static_cast<double>(after) / static_cast<double>(ducking.releaseSamples + 1);
}

}  // namespace

Ducking duckingAt(double volumeDb, double duckDb, int64_t sampleRate) {
  const auto rate = static_cast<double>(sampleRate);
  return {volumeDb, duckDb, std::llround(kAttackSeconds * rate),
          std::llround(kReleaseSeconds * rate)};
}

void duckGains(const Ducking& ducking, DuckCursor& cursor, int64_t from, std::span<double> gains) {
  const std::vector<SegmentInfo>& speech = *cursor.speech;
  const double away = linearGain(ducking.volumeDb);
  const double ducked = linearGain(ducking.volumeDb - ducking.duckDb);
  for (size_t i = 0; i < gains.size(); i++) {
    const int64_t t = from + static_cast<int64_t>(i);
    // With an end of 200 and 50 release samples, sample 249 still has 1/51 of the duck, so the
    // clip is dropped at 250.
    while (cursor.next < speech.size() &&
           speech[cursor.next].RenderEnd + ducking.releaseSamples <= t) {
      cursor.next++;
    }
    double amount = 0;
    for (size_t j = cursor.next;
         j < speech.size() && speech[j].RenderStart - ducking.attackSamples <= t && amount < 1;
         j++) {
      // An empty clip would otherwise bring its two ramps along.
      if (speech[j].RenderEnd > speech[j].RenderStart) {
        amount = std::max(amount, duckAmount(ducking, speech[j], t));
      }
    }
    if (amount <= 0) {
      gains[i] = away;
    } else if (amount >= 1) {
      gains[i] = ducked;
    } else {
      // The ramp is linear in decibels: -18 with a duck of 10 at half amount gives -23 dB.
      gains[i] = linearGain(ducking.volumeDb - ducking.duckDb * amount);
    }
  }
}

}  // namespace dubcast
