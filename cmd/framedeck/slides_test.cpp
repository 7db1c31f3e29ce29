/*
 * Checks the time and listing formats, then takes slides through the whole life of a run's folder.
 * That last test works on real files in a scratch folder that already holds an earlier run's
 * slides and an unrelated file. It reads the placed PNGs back and compares their pixels, so a
 * mix-up of numbers shows as a wrong colour.
 */
#include "cmd/framedeck/slides.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "tests/support/scratch.h"
#include "tests/support/test_images.h"

namespace framedeck {
namespace {

using kit::testing::ScratchDir;

// Besides the carries, the cases cover truncation and long runs: 7 frames at 2 fps are 3.5 s and
// give 00:00:03, and 360000 s needs three digits for the hours.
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

// At 2 fps frame 79 lies at 39.5 s, hence 00:00:39. The video takes no number, so the entry after
// it is slide 2.
TEST(FormatListing, NumbersSlidesOnlyAndNamesVideoRanges) {
  const std::vector<segment> segments = {
      {.start = 0, .end = 9, .image = 0},
      {.start = 10, .end = 19, .isVideo = true, .videoName = "video0001"},
      {.start = 20, .end = 79, .image = 39},
  };
  EXPECT_EQ(formatListing(segments, "./out/", 2),
            "00:00:00 - 00:00:04\tout/slide_0001.png\n"
            "00:00:05 - 00:00:09\tvideo0001\n"
            "00:00:10 - 00:00:39\tout/slide_0002.png\n");
}

std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename());
  }
  // directory_iterator gives no particular order, so the names are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  return names;
}

// Slides are written into the run's own folder, and only the ones the
// listing names are moved into place, over an earlier run's.
TEST(SlideFolder, PutsTheSlidesKeptInPlaceAndOnlyThem) {
  ScratchDir dir;
  dir.write("slide_0001.png", "old 1");
  dir.write("slide_0003.png", "old 3");
  dir.write("notes.txt", "mine");
  const auto slides = makeSlideFolder(dir.path);
  ASSERT_TRUE(slides) << slides.error().message;
  const Image frames[] = {kit::testing::solidImage(2, 2, {255, 0, 0}),
                          kit::testing::solidImage(2, 2, {0, 255, 0}),
                          kit::testing::solidImage(2, 2, {0, 0, 255})};
  for (int64_t n = 1; n <= 3; n++) ASSERT_TRUE(writeSlide(*slides, n, frames[n - 1]));
  dropSlide(*slides, 2);
  dropSlide(*slides, 3);
  // Number 2 is used again, now for the third frame, so the placed slide 2 must be blue and not
  // green.
  ASSERT_TRUE(writeSlide(*slides, 2, frames[2]));
  // Nothing of the run is under a slide's name before the run is complete.
  EXPECT_EQ(dir.read("slide_0001.png"), "old 1");

  ASSERT_TRUE(placeSlides(*slides, 2));
  removeSlideFolder(*slides);
  // An earlier, longer run's slide 3 goes: the listing names two.
  EXPECT_EQ(namesIn(dir.path),
            (std::vector<std::string>{"notes.txt", "slide_0001.png", "slide_0002.png"}));
  // Pairs each file name with the index in frames of the image it must hold.
  for (const auto& [name, frame] :
       {std::pair{"slide_0001.png", 0}, std::pair{"slide_0002.png", 2}}) {
    const auto image = kit::testing::readPng(dir.file(name));
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_EQ(image->rgb8, frames[frame].rgb8) << name;
  }
}

}  // namespace
}  // namespace framedeck
