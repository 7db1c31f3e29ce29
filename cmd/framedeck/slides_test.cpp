#include "cmd/framedeck/slides.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/scratch.h"

namespace framedeck {
namespace {

using kit::testing::ScratchDir;

TEST(FormatTime, SplitsTheFrameTimeIntoWholeHoursMinutesAndSeconds) {
  const struct {
    int64_t sec, fps;
    std::string expected;
  } cases[] = {
      {0, 1, "00:00:00"}, {59, 1, "00:00:59"},    {61, 1, "00:01:01"},      {3661, 1, "01:01:01"},
      {7, 2, "00:00:03"}, {2999, 25, "00:01:59"}, {360000, 1, "100:00:00"}, {1, 3, "00:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sec);
    EXPECT_EQ(formatTime(c.sec, c.fps), c.expected);
  }
}

TEST(FormatListing, NumbersSlidesOnlyAndNamesVideoRanges) {
  const std::vector<segment> segments = {
      {.start = 0, .end = 9, .image = "out/frame_000001.png"},
      {.start = 10, .end = 19, .isVideo = true, .videoName = "video0001"},
      {.start = 20, .end = 79, .image = "out/frame_000040.png"},
  };
  EXPECT_EQ(formatListing(segments, "./out/", 2),
            "00:00:00 - 00:00:04\tout/slide_0001.png\n"
            "00:00:05 - 00:00:09\tvideo0001\n"
            "00:00:10 - 00:00:39\tout/slide_0002.png\n");
}

TEST(KeepSlideImages, MovesSlideImagesInOrderAndDeletesTheOtherFramesAndOlderSlides) {
  ScratchDir dir;
  std::vector<std::string> files;
  for (int i = 1; i <= 5; i++)
    files.push_back(dir.write("frame_00000" + std::to_string(i) + ".png", std::to_string(i)));
  dir.write("slide_0001.png", "old 1");
  dir.write("slide_0003.png", "old 3");
  const std::vector<segment> segments = {
      {.start = 0, .end = 1, .image = files[0]},
      {.start = 2, .end = 2, .isVideo = true, .videoName = "video0001"},
      {.start = 3, .end = 4, .image = files[4]},
  };
  ASSERT_TRUE(keepSlideImages(files, segments, dir.path));

  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
    left.push_back(entry.path().filename());
  }
  std::sort(left.begin(), left.end());
  // An earlier, longer run's slide 3 goes: the listing names two.
  EXPECT_EQ(left, (std::vector<std::string>{"slide_0001.png", "slide_0002.png"}));
  EXPECT_EQ(dir.read("slide_0001.png"), "1");
  EXPECT_EQ(dir.read("slide_0002.png"), "5");
}

}  // namespace
}  // namespace framedeck
