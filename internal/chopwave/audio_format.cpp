/*
 * Converts between frame counts and times, multiplying in 128 bits before dividing and clamping
 * results to 64 bits.
 */
#include "internal/chopwave/audio_format.h"

#include <limits>

namespace chopwave {

namespace {

__extension__ typedef __int128 Int128;

int64_t saturate(Int128 value) {
  constexpr auto kMax = std::numeric_limits<int64_t>::max();
  constexpr auto kMin = std::numeric_limits<int64_t>::min();
  if (value > kMax) return kMax;
  if (value < kMin) return kMin;
  return static_cast<int64_t>(value);
}

}  // namespace

int64_t framesIn(base::Duration d, int64_t rate) {
  return saturate(static_cast<Int128>(d.count()) * rate / 1'000'000'000);
}

// rate must not be 0. Fractions are dropped: frame 1 at 44100 Hz gives 22675 ns.
base::Duration timeAt(int64_t frame, int64_t rate) {
  return base::Duration(saturate(static_cast<Int128>(frame) * 1'000'000'000 / rate));
}

}  // namespace chopwave
