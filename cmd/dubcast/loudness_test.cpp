/*
 * Checks the meter against a signal whose loudness is known, and the gain arithmetic against a
 * table that needs no audio.
 */
#include "cmd/dubcast/loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace dubcast {
namespace {

TEST(Loudness, MeasuresASineAsTheStandardDoes) {
  // A 997 Hz sine at -20 dBFS reads -23 LUFS on one channel (EBU Tech 3341: a
  // full-scale sine reads -3.01), and its true peak is its amplitude.
  LoudnessMeter meter = createLoudnessMeter(48000).value();
  // Five seconds at 48 kHz; the amplitude of 0.1 below is -20 dBFS.
  std::vector<double> sine(48000 * 5);
  for (size_t i = 0; i < sine.size(); i++) {
    sine[i] = 0.1 * std::sin(2 * std::numbers::pi * 997 * static_cast<double>(i) / 48000);
  }
  ASSERT_TRUE(measureSamples(meter, sine));
  const Loudness loudness = loudnessOf(meter).value();
  EXPECT_NEAR(loudness.integratedLufs, -23.01, 0.05);
  EXPECT_NEAR(loudness.truePeakDb, -20, 0.1);
}

TEST(Loudness, OneGainToTheTargetUnlessThePeakWouldPassTheLimit) {
  const double silence = -std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    Loudness measured;
    double target;
    double gain;
    bool limited;
  };
  // "The peak reaches the limit exactly" lands on -5.5 + 4 = -1.5 and is not limited, as only
  // passing the limit counts. Silence has infinite readings, which must give a gain of 0.
  const Case cases[] = {
      {"louder", {-20, -6}, -16, 4, false},
      {"quieter", {-12, -1}, -23, -11, false},
      {"the peak reaches the limit exactly", {-20, -5.5}, -16, 4, false},
      {"the peak holds the gain back", {-20, -3}, -16, 1.5, true},
      {"silence is left alone", {silence, silence}, -16, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LoudnessGain gain = loudnessGain(c.measured, c.target, -1.5);
    // The tolerance absorbs rounding in the decibel subtractions.
    EXPECT_NEAR(gain.gainDb, c.gain, 1e-9);
    EXPECT_EQ(gain.limited, c.limited);
  }
}

}  // namespace
}  // namespace dubcast
