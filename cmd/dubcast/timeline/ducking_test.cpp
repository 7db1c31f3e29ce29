/*
 * Checks the duck's curve in decibels at 1000 samples a second, where a sample is a millisecond
 * and the ramps are easy to count. gainsOf asks for one range in consecutive blocks through a
 * single cursor, so equal results for different block sizes show that the cursor carries over
 * correctly.
 */
#include "cmd/dubcast/timeline/ducking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace dubcast {
namespace {

double db(double gain) { return 20 * std::log10(gain); }

SegmentInfo clipAt(int64_t start, int64_t end) {
  SegmentInfo info;
  info.RenderStart = start;
  info.RenderEnd = end;
  info.Length = end - start;
  return info;
}

// The gains of samples [0, count), asked for in blocks of the given size.
std::vector<double> gainsOf(const Ducking& ducking, const std::vector<SegmentInfo>& speech,
                            int64_t count, size_t block) {
  std::vector<double> gains(static_cast<size_t>(count));
  DuckCursor cursor{&speech};
  for (size_t from = 0; from < gains.size(); from += block) {
    const size_t n = std::min(block, gains.size() - from);
    duckGains(ducking, cursor, static_cast<int64_t>(from), std::span(gains).subspan(from, n));
  }
  return gains;
}

TEST(Ducking, TheBackgroundIsDuckedWhileTheDubSpeaksWithRampsAround) {
  const Ducking ducking = duckingAt(-18, 10, 1000);  // 20 samples down, 50 up
  ASSERT_EQ(ducking.attackSamples, 20);
  ASSERT_EQ(ducking.releaseSamples, 50);
  const std::vector<SegmentInfo> speech = {clipAt(100, 200), clipAt(400, 500)};
  // Blocks of 1 make the cursor carry over at each sample, blocks of 7 leave a shorter last one
  // (1000 = 142 * 7 + 6), and 1000 takes all in one call.
  for (const size_t block : {size_t{1}, size_t{7}, size_t{1000}}) {
    SCOPED_TRACE(block);
    const std::vector<double> gains = gainsOf(ducking, speech, 1000, block);
    EXPECT_NEAR(db(gains[0]), -18, 1e-9);
    // Sample 79 lies 21 before the speech, one more than the attack; the ramp begins at 80.
    EXPECT_NEAR(db(gains[79]), -18, 1e-9) << "before the ramp down";
    EXPECT_NEAR(db(gains[100]), -28, 1e-9) << "down as the speech starts";
    EXPECT_NEAR(db(gains[199]), -28, 1e-9);
    EXPECT_NEAR(db(gains[250]), -18, 1e-9) << "up once the release is over";
    EXPECT_NEAR(db(gains[999]), -18, 1e-9);
    for (size_t t = 80; t < 100; t++) EXPECT_LT(gains[t], gains[t - 1]) << t;
    for (size_t t = 200; t < 250; t++) EXPECT_GT(gains[t], gains[t - 1]) << t;
  }
}

TEST(Ducking, SpeechCloserThanTheRampsKeepsTheDuckDown) {
  const Ducking ducking = duckingAt(-12, 6, 1000);
  // 30 samples between two clips: less than the 50 of release plus 20 of attack.
  const std::vector<SegmentInfo> speech = {clipAt(100, 200), clipAt(230, 300), clipAt(300, 300)};
  const std::vector<double> gains = gainsOf(ducking, speech, 400, 64);
  double highest = -100;
  for (size_t t = 200; t < 230; t++) highest = std::max(highest, db(gains[t]));
  // The stronger ramp wins at each sample. They cross near sample 221, where the release gives 1 -
  // 22/51 = 0.569 and the attack 1 - 9/21 = 0.571, so the highest gain is about -15.4 dB.
  EXPECT_LT(highest, -12 - 6 * 0.5) << "the duck came more than half up between the clips";
  EXPECT_NEAR(db(gains[230]), -18, 1e-9);
  EXPECT_NEAR(db(gains[399]), -12, 1e-9) << "an empty clip ducks nothing";
}

}  // namespace
}  // namespace dubcast
