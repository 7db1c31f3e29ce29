#include "internal/base/media/media_tool.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "internal/base/core/paths.h"
#include "internal/base/platform/files.h"
#include "tests/support/scratch.h"

namespace base {
namespace {

using kit::testing::ScratchDir;

MediaTool script(const ScratchDir& dir, const std::string& body) {
  const std::string path = dir.write("tool", "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
  return {.name = "tool", .path = path};
}

TEST(MediaTool, RunsFfmpegAndStreamsWhatItWrites) {
  ScratchDir dir;
  const auto ffmpeg = findMediaTool("ffmpeg");
  ASSERT_TRUE(ffmpeg.has_value()) << ffmpeg.error().message;
  EXPECT_EQ(ffmpeg->name, "ffmpeg");

  // A second of 8 kHz 16-bit mono silence: 16000 bytes.
  auto file = openFile(dir.file("pcm"), OpenMode::CreateExclusive, 0600);
  ASSERT_TRUE(file.has_value());
  const auto streamed = runMediaToolInto(*ffmpeg,
                                         {"-nostdin", "-hide_banner", "-f", "lavfi", "-i",
                                          "anullsrc=r=8000:cl=mono", "-t", "1", "-f", "s16le", "-"},
                                         *file);
  ASSERT_TRUE(streamed.has_value()) << streamed.error().message;
  EXPECT_EQ(dir.read("pcm").size(), 16000u);

  const std::string notMedia = dir.write("talk.wav", "no sound in here\n");
  const auto failed = runMediaTool(
      *ffmpeg, {"-nostdin", "-hide_banner", "-i", fileArgument(notMedia), "-f", "null", "-"});
  ASSERT_FALSE(failed.has_value());
  EXPECT_TRUE(failed.error().message.starts_with("ffmpeg: exit status 1: "))
      << failed.error().message;
  EXPECT_NE(failed.error().message.find("Invalid data found"), std::string::npos)
      << failed.error().message;
}

TEST(MediaTool, AFailureKeepsTheStatusAndTheLastLinesSaid) {
  ScratchDir dir;
  const struct {
    std::string body, message;
  } cases[] = {
      {"i=1; while [ $i -le 20 ]; do echo \"  line $i\" >&2; i=$((i+1)); done; echo >&2; exit 3",
       "tool: exit status 3: line 13\n  line 14\n  line 15\n  line 16\n  line 17\n  line 18\n"
       "  line 19\n  line 20"},
      {"echo ' one line ' >&2; exit 2", "tool: exit status 2: one line"},
      {"exit 4", "tool: exit status 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const MediaTool tool = script(dir, c.body);
    const auto captured = runMediaTool(tool, {});
    ASSERT_FALSE(captured.has_value());
    EXPECT_EQ(captured.error().message, c.message);
    auto stream = startMediaTool(tool, {});
    ASSERT_TRUE(stream.has_value());
    const auto finished = finishMediaTool(tool, *stream);
    ASSERT_FALSE(finished.has_value());
    EXPECT_EQ(finished.error().message, c.message);
  }
}

TEST(MediaTool, AMissingToolIsNamedByTheLookup) {
  const auto missing = findMediaTool("no-such-media-tool");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message,
            "exec: \"no-such-media-tool\": executable file not found in $PATH");
}

}  // namespace
}  // namespace base
