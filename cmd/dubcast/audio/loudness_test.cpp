#include "cmd/dubcast/audio/loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace dubcast {
namespace {

TEST(Loudness, MeasuresASineAsTheStandardDoes) {
  // A 997 Hz sine at -20 dBFS reads -23 LUFS on one channel (EBU Tech 3341: a
  // full-scale sine reads -3.01), and its true peak is its amplitude.
  LoudnessMeter meter = createLoudnessMeter(48000).value();
  std::vector<double> sine(48000 * 5);
  for (size_t i = 0; i < sine.size(); i++) {
    sine[i] = 0.1 * std::sin(2 * std::numbers::pi * 997 * static_cast<double>(i) / 48000);
  }
  ASSERT_TRUE(measureSamples(meter, sine));
  const Loudness loudness = loudnessOf(meter).value();
  EXPECT_NEAR(loudness.integratedLufs, -23.01, 0.05);
  EXPECT_NEAR(loudness.truePeakDb, -20, 0.1);
}

}  // namespace
}  // namespace dubcast
