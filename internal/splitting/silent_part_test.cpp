/*
 * Runs partPeak on WAV files written to a scratch folder and compares the result with a peak
 * worked out by hand, then checks the error for a file that is not a WAV.
 */
#include "internal/splitting/silent_part.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scratch.h"
#include "tests/support/test_wav.h"

namespace splitting {
namespace {

using kit::testing::sample;
using kit::testing::wavFile;

std::string repeated(const std::string& frame, int count) {
  std::string out;
  for (int i = 0; i < count; i++) out += frame;
  return out;
}

TEST(PartPeak, IsTheLoudestFrameAsTheQuietTestMeasuresIt) {
  kit::testing::ScratchDir dir;
  // The loud frame comes last, blocks after the first.
  const std::string quietMono = sample(16, 163) + sample(16, -163);
  // The mono file puts 100000 quiet frames, 200000 bytes, before the -327, more than three of
  // partPeak's 64 KiB buffers. In stereo the signs must not cancel: 200 and -100 give 300 / 2 =
  // 150, where a signed mean would give 50.
  const struct {
    const char* name;
    std::string file;
    double peak;
  } cases[] = {
      {"mono", wavFile(1, 8000, 16, repeated(quietMono, 50000) + sample(16, -327)), 327.0 / 32767},
      {"stereo: the mean of both channels",
       wavFile(2, 8000, 16, repeated(sample(16, 200) + sample(16, -100), 50000)), 150.0 / 32767},
      {"8-bit silence (128, a step off zero)", wavFile(1, 8000, 8, repeated(sample(8, 0), 1000)),
       0},
      {"dither of one step", wavFile(1, 8000, 16, repeated(sample(16, 1) + sample(16, -1), 100)),
       0},
      {"no frames", wavFile(1, 8000, 16, ""), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto peak = partPeak(dir.write("part.wav", c.file));
    ASSERT_TRUE(peak) << peak.error().message;
    EXPECT_DOUBLE_EQ(*peak, c.peak);
  }
  // These four bytes fail in readWavHeader, before a frame is read.
  const auto notWav = partPeak(dir.write("noise.wav", "RIFX"));
  ASSERT_FALSE(notWav);
  EXPECT_EQ(notWav.error().message, "wav: missing RIFF at the beginning > RIFX");
}

}  // namespace
}  // namespace splitting
