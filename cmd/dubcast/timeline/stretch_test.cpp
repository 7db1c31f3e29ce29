#include "cmd/dubcast/timeline/stretch.h"

#include <gtest/gtest.h>

#include <cmath>

#include "cmd/dubcast/timeline/fit.h"

namespace dubcast {
namespace {

using namespace std::chrono_literals;

constexpr int kRate = 44100;

std::vector<double> sine(double frequency, size_t samples) {
  std::vector<double> tone(samples);
  for (size_t i = 0; i < samples; i++) {
    tone[i] = 0.5 * std::sin(2 * std::acos(-1.0) * frequency * static_cast<double>(i) / kRate);
  }
  return tone;
}

// The frequency of a tone from its zero crossings, over its middle half
// (the ends of a stretched clip ramp in and out).
double toneFrequency(const std::vector<double>& tone) {
  const size_t from = tone.size() / 4, to = tone.size() * 3 / 4;
  size_t crossings = 0;
  for (size_t i = from + 1; i < to; i++) crossings += (tone[i - 1] < 0) != (tone[i] < 0);
  return static_cast<double>(crossings) / 2 / (static_cast<double>(to - from) / kRate);
}

TEST(Stretch, MakesSpeechFasterKeepingItsPitch) {
  for (const double factor : {1.05, 1.2, 1.25, 2.0}) {
    SCOPED_TRACE(factor);
    const std::vector<double> tone = sine(440, 2 * kRate);
    const std::vector<double> stretched = stretchSpeech(tone, kRate, factor);
    EXPECT_NEAR(static_cast<double>(stretched.size()), 2 * kRate / factor,
                0.01 * 2 * kRate / factor);
    EXPECT_NEAR(toneFrequency(stretched), 440, 4.4);  // a resampled tone would rise to 440 x factor
  }
  EXPECT_TRUE(stretchSpeech({}, kRate, 1.2).empty());
}

TEST(Stretch, FactorFillsTheRoomUpToTheCap) {
  const struct {
    int64_t clip, room;
    double needed, applied;
  } cases[] = {
      {1000, 1000, 1, 1},          // fits: left as it is
      {900, 1000, 1, 1},           //
      {1200, 1000, 1.2, 1.2},      //
      {1001, 1000, 1.001, 1.001},  //
      {10001, 10000, 1.0001, 1.0001},
      {100001, 100000, 1.00001, 1.0001},  // rounded up, so that it fits
      {2000, 1000, 2, 1.25},              // capped
      {10, 0, INFINITY, 1.25},            // no room at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.clip << " into " << c.room);
    const StretchFactor factor = stretchFactor(c.clip, c.room, 1.25);
    EXPECT_DOUBLE_EQ(factor.needed, c.needed);
    EXPECT_DOUBLE_EQ(factor.applied, c.applied);
  }
}

TEST(Stretch, RoomEndsAFifthOfThePauseBeforeTheNextCue) {
  const Subtitles subs = {{1s, 2s, {}}, {2500ms, 3s, {}}, {2750ms, 4s, {}}, {5s, 6s, {}}};
  std::vector<AudioSegment> plan(3);
  for (size_t i = 0; i < plan.size(); i++) {
    plan[i].StartTime = subs[i].StartTime;
    plan[i].EndTime = subs[i].EndTime;
  }
  // The cue and four fifths of the 500 ms pause after it.
  EXPECT_EQ(roomSamples(plan, 0, subs), kRate * 7 / 5);
  EXPECT_EQ(roomSamples(plan, 1, subs), kRate / 2);  // the next cue overlaps: the cue only
  // A cue beyond --limit still counts: 1.25 s and 4/5 of 1 s.
  EXPECT_EQ(roomSamples(plan, 2, subs), kRate * 41 / 20);
  plan.resize(4);
  plan[3].StartTime = 5s;
  plan[3].EndTime = 6s;
  EXPECT_EQ(roomSamples(plan, 3, subs), kRate);  // the last cue: itself
}

}  // namespace
}  // namespace dubcast
