#include "internal/splitting/quiet.h"

#include <algorithm>
#include <cmath>

namespace splitting {

double fullScale(const audio::AudioFormat& format) {
  return format.BytesPerSample == 1 ? 255 : format.BytesPerSample == 2 ? 32767 : 8388607;
}

QuietTest quietTest(const audio::AudioFormat& format) {
  // The threshold as a magnitude sum; the rounding of the formula is far
  // below one step, so two steps either side are certain.
  // Sums never exceed 2^24, so thresholds beyond are capped there.
  const double threshold = std::min(0.005 * fullScale(format) * format.Channels, double{1 << 25});
  return QuietTest{
      .quietMax = static_cast<int32_t>(std::ceil(threshold)) - 2,
      .loudMin = static_cast<int32_t>(std::floor(threshold)) + 2,
      .channels = format.Channels,
  };
}

}  // namespace splitting
