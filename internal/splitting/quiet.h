// The quiet test: a frame is quiet when the mean loudness of its first two
// channels, summed and divided by the channel count, is below 0.005 of full
// scale. Values are read as 8-bit unsigned s / 255 × 2 − 1, 16- and 24-bit
// signed s / (2^(bits−1) − 1).
//
// The test runs on every frame, so it works on integer magnitudes: away
// from the threshold their sum decides at once, and only sums within a step
// of it are settled by the floating-point formula itself, which keeps the
// result identical to that formula.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "internal/audio/audio_format.h"

namespace splitting {

struct QuietTest {
  int32_t quietMax = 0;  // magnitude sums up to this are quiet
  int32_t loudMin = 0;   // magnitude sums from this on are loud
  int channels = 0;
};

QuietTest quietTest(const audio::AudioFormat& format);

// The magnitude of full scale in the steps of sampleMagnitude.
double fullScale(const audio::AudioFormat& format);

// The value of one sample in −1 … +1 (the most negative codes a hair below).
template <int Bytes>
inline double sampleValue(const uint8_t* p) {
  if constexpr (Bytes == 1) {
    return static_cast<double>(p[0]) / 255 * 2 - 1;
  } else if constexpr (Bytes == 2) {
    return static_cast<double>(static_cast<int16_t>(p[0] | p[1] << 8)) / 32767;
  } else {
    const int32_t s =
        static_cast<int32_t>(static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) << 8) >> 8;
    return static_cast<double>(s) / 8388607;
  }
}

// The magnitude of one sample in steps of 1/255 (8-bit, hence 2s − 255),
// 1/32767 or 1/8388607 of full scale.
template <int Bytes>
inline int32_t sampleMagnitude(const uint8_t* p) {
  if constexpr (Bytes == 1) {
    return std::abs(2 * int32_t{p[0]} - 255);
  } else if constexpr (Bytes == 2) {
    return std::abs(int32_t{static_cast<int16_t>(p[0] | p[1] << 8)});
  } else {
    return std::abs(
        static_cast<int32_t>(static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) << 8) >> 8);
  }
}

// The floating-point formula itself.
template <int Bytes>
inline bool isQuietExact(const uint8_t* frame, int channels) {
  double sum = std::abs(sampleValue<Bytes>(frame));
  if (channels >= 2) sum += std::abs(sampleValue<Bytes>(frame + Bytes));
  return sum / channels < 0.005;
}

template <int Bytes, bool TwoChannels>
inline bool isQuiet(const uint8_t* frame, const QuietTest& test) {
  int32_t sum = sampleMagnitude<Bytes>(frame);
  if constexpr (TwoChannels) sum += sampleMagnitude<Bytes>(frame + Bytes);
  if (sum <= test.quietMax) return true;
  if (sum >= test.loudMin) return false;
  return isQuietExact<Bytes>(frame, test.channels);
}

}  // namespace splitting
