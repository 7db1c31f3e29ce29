#include "internal/splitting/quiet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/support/test_wav.h"

namespace splitting {
namespace {

// The quiet test as stated, straight from the sample values.
bool quietByFormula(int bits, int channels, int32_t a, int32_t b) {
  const auto value = [bits](int32_t s) {
    if (bits == 8) return static_cast<double>(s + 128) / 255 * 2 - 1;
    return static_cast<double>(s) / (bits == 16 ? 32767 : 8388607);
  };
  double sum = std::abs(value(a));
  if (channels >= 2) sum += std::abs(value(b));
  return sum / channels < 0.005;
}

// A frame with a and b in its first two channels and full scale in the
// others, which must not count.
std::string frame(int bits, int channels, int32_t a, int32_t b) {
  const int32_t full = (1 << (bits - 1)) - 1;
  std::string out = kit::testing::sample(bits, a);
  if (channels >= 2) out += kit::testing::sample(bits, b);
  for (int c = 2; c < channels; c++) out += kit::testing::sample(bits, full);
  return out;
}

bool quietAsComputed(int bits, int channels, int32_t a, int32_t b) {
  const QuietTest test =
      quietTest({.Rate = 8000, .Channels = channels, .BytesPerSample = bits / 8});
  const std::string f = frame(bits, channels, a, b);
  const auto* p = reinterpret_cast<const uint8_t*>(f.data());
  const bool two = channels >= 2;
  switch (bits) {
    case 8:
      return two ? isQuiet<1, true>(p, test) : isQuiet<1, false>(p, test);
    case 16:
      return two ? isQuiet<2, true>(p, test) : isQuiet<2, false>(p, test);
    default:
      return two ? isQuiet<3, true>(p, test) : isQuiet<3, false>(p, test);
  }
}

// Every pair of first-channel values whose magnitudes sum to within a few
// steps of the threshold, both signs, where rounding could decide.
void expectSameNearThreshold(int bits, int channels) {
  SCOPED_TRACE(std::to_string(bits) + "-bit, " + std::to_string(channels) + " channels");
  const double fullScale = bits == 16 ? 32767 : 8388607;
  const auto threshold = static_cast<int32_t>(0.005 * fullScale * channels);
  const int32_t limit = (1 << (bits - 1)) - 1;
  // Every split of each sum for 16 bits; for 24 bits, where sums run into
  // the hundreds of thousands, a spread of them.
  const int32_t step = bits == 16 ? 1 : 101;
  for (int32_t sum = std::max(0, threshold - 4); sum <= threshold + 4; sum++) {
    for (int32_t a = std::max(0, sum - limit); a <= std::min(sum, limit); a += step) {
      const int32_t b = sum - a;
      for (const auto& [sa, sb] : {std::pair{a, b}, {-a, b}, {a, -b}, {-a, -b}}) {
        ASSERT_EQ(quietAsComputed(bits, channels, sa, sb), quietByFormula(bits, channels, sa, sb))
            << sa << ", " << sb;
      }
    }
  }
}

TEST(Quiet, EightBitAgreesWithTheFormulaForEveryPair) {
  for (int channels : {1, 2, 3, 80}) {
    SCOPED_TRACE(channels);
    for (int32_t a = -128; a < 128; a++) {
      for (int32_t b = -128; b < 128; b++) {
        ASSERT_EQ(quietAsComputed(8, channels, a, b), quietByFormula(8, channels, a, b))
            << a << ", " << b;
      }
    }
  }
}

TEST(Quiet, MonoAgreesWithTheFormulaForEveryValue) {
  for (int32_t v = -32768; v < 32768; v++) {
    ASSERT_EQ(quietAsComputed(16, 1, v, 0), quietByFormula(16, 1, v, 0)) << v;
  }
  for (int32_t v = -(1 << 23); v < (1 << 23); v += 7) {
    ASSERT_EQ(quietAsComputed(24, 1, v, 0), quietByFormula(24, 1, v, 0)) << v;
  }
}

TEST(Quiet, SeveralChannelsAgreeWithTheFormulaAroundTheThreshold) {
  for (int channels : {2, 3, 6}) {
    expectSameNearThreshold(16, channels);
    expectSameNearThreshold(24, channels);
  }
}

TEST(Quiet, SixteenBitStereoIsQuietExactlyUpToAMagnitudeSumOf327) {
  for (int32_t a = -400; a <= 400; a++) {
    for (int32_t b = -400; b <= 400; b++) {
      ASSERT_EQ(quietAsComputed(16, 2, a, b), std::abs(a) + std::abs(b) <= 327) << a << ", " << b;
    }
  }
}

TEST(Quiet, LoudnessOfExactlyTheThresholdIsNotQuiet) {
  // 200 channels at 24 bits: full scale in the first and silence in the
  // second is (1 + 0) / 200, the threshold itself.
  EXPECT_FALSE(quietAsComputed(24, 200, 8388607, 0));
  EXPECT_TRUE(quietAsComputed(24, 200, 8388606, 0));
}

}  // namespace
}  // namespace splitting
