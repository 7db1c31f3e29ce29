#include "cmd/dubcast/delivery/background_track.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "internal/base/platform/process.h"
#include "tests/support/scratch.h"

namespace dubcast {
namespace {

using kit::testing::ScratchDir;

// However long the file, no more of it is decoded than the output lasts.
TEST(BackgroundTrack, IsDecodedNoLongerThanTheOutput) {
  const auto tools = findFfmpegTools();
  if (!tools) GTEST_SKIP() << "ffmpeg is not on the PATH";
  ScratchDir dir;
  const std::string music = dir.file("music.flac");
  const auto made =
      base::runProgram(tools->ffmpeg.path,
                       {"-v", "error", "-f", "lavfi", "-i", "sine=d=60:sample_rate=48000", music},
                       base::ChildOutput::Capture);
  ASSERT_FALSE(made.error) << made.output;
  ASSERT_TRUE(checkBackground(*tools, music));
  const std::string scratch = dir.file("scratch");
  std::filesystem::create_directory(scratch);
  for (const int64_t samples : {int64_t{1}, int64_t{44100}, int64_t{110250}}) {
    SCOPED_TRACE(samples);
    const auto track = decodeBackground(*tools, music, scratch, 44100, samples);
    ASSERT_TRUE(track) << track.error().message;
    EXPECT_EQ(track->data.samples, static_cast<uint64_t>(samples));
    // Nothing for a killed run to leave, where the file system has files
    // without names.
    if (track->scratch.unnamed) {
      EXPECT_TRUE(std::filesystem::is_empty(scratch));
    }
  }
}

}  // namespace
}  // namespace dubcast
