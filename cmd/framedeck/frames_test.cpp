/*
 * Checks how frame files are named for ffmpeg and how they are found and ordered afterwards. The
 * pattern and ordering tests work on strings alone, while the listing test builds a real folder in
 * a scratch directory and reads it back through listFrames.
 */
#include "cmd/framedeck/frames.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include "cmd/framedeck/extract.h"
#include "tests/support/scratch.h"

namespace framedeck {
namespace {

using kit::testing::ScratchDir;

// A percent sign is doubled because ffmpeg expands the pattern. A leading dash would read as an
// option and a colon before any slash as a protocol, so both get "./" in front; in a/b:c the slash
// comes first and the path stays as it is.
TEST(FramePattern, KeepsFfmpegFromReadingTheFolderAsSomethingElse) {
  const struct {
    std::string dir, expected;
  } cases[] = {
      {"slides", "slides/frame_%06d.png"},
      {"/tmp/talk slides/", "/tmp/talk slides/frame_%06d.png"},
      {"100%", "100%%/frame_%06d.png"},
      {"-out", "./-out/frame_%06d.png"},
      {"pipe:1", "./pipe:1/frame_%06d.png"},
      {"a/b:c", "a/b:c/frame_%06d.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    EXPECT_EQ(framePattern(c.dir), c.expected);
  }
}

TEST(FrameOrder, NumbersOrderFramesPastSixDigits) {
  std::vector<std::string> names = {"frame_1000000.png", "frame_999999.png",  "frame_x.png",
                                    "frame_000010.png",  "frame_.png",        "frame_000002.png",
                                    "frame_2.png",       "frame_10000000.png"};
  // The two names for frame 2 tie on their digits and are settled by bytes, '0' before '2';
  // likewise '.' puts frame_.png before frame_x.png.
  std::sort(names.begin(), names.end(), frameNameLess);
  EXPECT_EQ(names, (std::vector<std::string>{"frame_000002.png", "frame_2.png", "frame_000010.png",
                                             "frame_999999.png", "frame_1000000.png",
                                             "frame_10000000.png", "frame_.png", "frame_x.png"}));
}

TEST(ListFrames, ListsMatchingNamesInAFolderWithPatternCharacters) {
  ScratchDir scratch;
  const std::string dir = scratch.file("deck [1]*?");
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  // The higher number is created first, and each of the three rejected names breaks just one end
  // of the form: a wrong suffix or a wrong start.
  for (const char* name : {"frame_000002.png", "frame_000001.png", "frame_000002.jpg",
                           "slide_0001.png", "xframe_000003.png", "frame_.png"}) {
    kit::testing::writeAll(dir + "/" + name, "");
  }
  // The trailing slash must not show up doubled in the returned paths.
  const auto files = listFrames(dir + "/");
  ASSERT_TRUE(files.has_value()) << files.error().message;
  EXPECT_EQ(*files, (std::vector<std::string>{dir + "/frame_000001.png", dir + "/frame_000002.png",
                                              dir + "/frame_.png"}));

  const auto missing = listFrames(scratch.file("missing"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message,
            "open " + scratch.file("missing") + ": no such file or directory");
}

}  // namespace
}  // namespace framedeck
