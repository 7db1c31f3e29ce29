/*
 * Checks the estimate, including when there is none, and the rounding of both times in the text.
 */
#include "cmd/transcribe/progress_times.h"

#include <gtest/gtest.h>

namespace transcribe {
namespace {

using namespace std::chrono_literals;

TEST(ProgressTimes, EstimatesTheRestAtThePaceOfTheAudioDone) {
  EXPECT_EQ(estimateLeft(20s, 5min, 10min), 40s);
  // 3 s for 360 s of audio is a pace of 1/120, so 30 s more take 250 ms.
  EXPECT_EQ(estimateLeft(3s, 6min, 30s), 250ms);
  EXPECT_EQ(estimateLeft(0s, 5min, 10min), 0s);  // skipped parts cost nothing
  EXPECT_EQ(estimateLeft(20s, 0s, 10min), std::nullopt);
  EXPECT_EQ(estimateLeft(20s, 5min, 0s), std::nullopt);
}

TEST(ProgressTimes, ElapsedToTheTenthAndTheEstimateToTheSecond) {
  EXPECT_EQ(timesText(12'345ms, 65'400ms), " (12.3s elapsed, about 1m5s left)");
  // 40 ms rounds down to no tenths, and 600 ms up to a whole second.
  EXPECT_EQ(timesText(40ms, 600ms), " (0s elapsed, about 1s left)");
  EXPECT_EQ(timesText(1h + 2s, std::nullopt), " (1h0m2s elapsed)");
}

}  // namespace
}  // namespace transcribe
