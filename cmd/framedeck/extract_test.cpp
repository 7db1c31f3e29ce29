#include "cmd/framedeck/extract.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "internal/base/platform/process.h"
#include "tests/support/scratch.h"

namespace framedeck {
namespace {

using kit::testing::ScratchDir;

size_t filesIn(const std::string& folder) {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) count++;
  return count;
}

// Sampling stops at ffmpeg's first report (after half a second) once the
// disk keeps no more than it must leave free: well before the 120 frames
// of this video, which take longer than that to write.
TEST(ExtractFrames, StopsBeforeTheDiskFills) {
  const auto ffmpeg = base::lookPath("ffmpeg");
  if (!ffmpeg) GTEST_SKIP() << "ffmpeg is not on the PATH";
  ScratchDir dir;
  const std::string video = dir.file("talk.mp4");
  const auto made =
      base::runProgram(*ffmpeg,
                       {"-v", "error", "-f", "lavfi", "-i", "testsrc2=s=640x480:r=25:d=120", "-c:v",
                        "libx264", "-preset", "ultrafast", video},
                       base::ChildOutput::Capture);
  ASSERT_FALSE(made.error) << made.output;
  std::filesystem::create_directory(dir.file("full"));
  int64_t reported = -1;
  const auto stopped =
      extractFrames(video, dir.file("full"), 1, std::numeric_limits<std::uint64_t>::max(),
                    [&](int64_t frames) { reported = frames; });
  ASSERT_FALSE(stopped);
  EXPECT_TRUE(stopped.error().message.starts_with("stopped after " + std::to_string(reported) +
                                                  " frames: the disk of " + dir.file("full") +
                                                  " has "))
      << stopped.error().message;
  EXPECT_LT(filesIn(dir.file("full")), 120u);
}

}  // namespace
}  // namespace framedeck
