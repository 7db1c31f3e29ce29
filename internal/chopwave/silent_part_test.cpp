/*
 * Writes small WAV files to a scratch folder and checks isSilentPart's answer at the exact edge of
 * the quiet test, in mono, stereo and 8-bit, and its error for a file that is not WAV.
 */
#include "internal/chopwave/silent_part.h"

#include <gtest/gtest.h>

#include <string>

#include "internal/chopwave/test_wav.h"
#include "tests/support/scratch.h"

namespace chopwave {
namespace {

using testing::sample;
using testing::wavFile;

std::string repeated(const std::string& frame, int count) {
  std::string out;
  for (int i = 0; i < count; i++) out += frame;
  return out;
}

TEST(SilentPart, AllFramesMustBeQuietByTheCutRulesTest) {
  kit::testing::ScratchDir dir;
  // 16-bit mono is quiet up to 163, stereo while |l| + |r| <= 327; the one
  // loud frame comes last, blocks after the first.
  const std::string quietMono = sample(16, 163) + sample(16, -163);
  // 200 + 127 = 327 is just quiet, though 200 alone would be loud in mono; the loud frame's 200 +
  // 128 = 328 is one over.
  const std::string quietStereo = sample(16, 200) + sample(16, -127);
  // The 16-bit cases hold 200000 bytes of quiet frames, over three blocks of 64 KiB, so the loud
  // frame is found only if reading goes on to the fourth.
  const struct {
    const char* name;
    std::string file;
    bool silent;
  } cases[] = {
      {"quiet mono", wavFile(1, 8000, 16, repeated(quietMono, 50000)), true},
      {"mono, loud at the end", wavFile(1, 8000, 16, repeated(quietMono, 50000) + sample(16, -164)),
       false},
      {"quiet stereo", wavFile(2, 8000, 16, repeated(quietStereo, 50000)), true},
      {"stereo, loud at the end",
       wavFile(2, 8000, 16, repeated(quietStereo, 50000) + sample(16, 200) + sample(16, 128)),
       false},
      {"8-bit silence (128, a step off zero)", wavFile(1, 8000, 8, repeated(sample(8, 0), 1000)),
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto silent = isSilentPart(dir.write("part.wav", c.file));
    ASSERT_TRUE(silent) << silent.error().message;
    EXPECT_EQ(*silent, c.silent);
  }
  // A file that is not WAV must give the reader's error, not an answer of silent or loud.
  const auto notWav = isSilentPart(dir.write("noise.wav", "RIFX"));
  ASSERT_FALSE(notWav);
  EXPECT_EQ(notWav.error().message, "wav: missing RIFF at the beginning > RIFX");
}

}  // namespace
}  // namespace chopwave
