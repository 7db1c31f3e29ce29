/*
 * Compares defaultOutDir's results as exact strings over a table of paths, so the tidying of "./"
 * and "a//b/../" is checked too.
 */
#include "cmd/chopwave/output_dir.h"

#include <gtest/gtest.h>

namespace chopwave {
namespace {

TEST(DefaultOutDir, KeepsTheExtensionAndTheFolderAsGiven) {
  // In "d/sub/" the name drops its slash while the folder stays "d/sub/", giving
  // "d/sub/sub_parts".
  const struct {
    const char* input;
    const char* want;
  } cases[] = {
      {"talk.mp3", "talk.mp3_parts"},
      {"d/talk.mp3", "d/talk.mp3_parts"},
      {"/abs/d/talk.WAV", "/abs/d/talk.WAV_parts"},
      {"./talk.wav", "talk.wav_parts"},
      {"a//b/../talk.wav", "a/talk.wav_parts"},
      {"../talk", "../talk_parts"},
      {"d/sub/", "d/sub/sub_parts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(defaultOutDir(c.input), c.want);
  }
}

}  // namespace
}  // namespace chopwave
