/*
 * Tests the detection pass on one-pixel frames written as strings of letters, so that a case reads
 * as a timeline. runPass feeds the letters to a detector, follows the slide numbers through its
 * keep and drop callbacks, and turns the result into short strings for the table test to compare.
 * The other two tests cover a keep that fails and a window too large to count in frames.
 */
#include "cmd/framedeck/detect.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>

#include "tests/support/test_images.h"

namespace framedeck {
namespace {

struct PassRun {
  std::vector<std::string> entries;  // "start-end name"
  // The frames kept by slide number, as the pass left them: each a letter.
  std::map<int64_t, char> kept;
};

// Runs the pass over one-pixel frames, one per letter: equal letters are
// equal frames, different letters differ by at least 30 levels a channel.
PassRun runPass(std::string_view frames, DetectionOptions options = {}) {
  PassRun run;
  SegmentDetector detector(options,
                           {.keep =
                                [&](int64_t n, const Image& frame) {
                                  // A number may come again only after drop has released it, as
                                  // when a video range takes back slides and later ones reuse
                                  // their numbers.
                                  EXPECT_FALSE(run.kept.contains(n)) << n;
                                  // Undoes the letter's encoding: level 60 gives 60 / 30 = 2,
                                  // which is 'c'.
                                  run.kept[n] = static_cast<char>('a' + frame.rgb8[0] / 30);
                                  return base::Result<void>();
                                },
                            .drop = [&](int64_t n) { EXPECT_EQ(run.kept.erase(n), 1u) << n; }});
  Image frame;
  for (const char letter : frames) {
    // Letters up to 'i' (8 * 30 = 240) fit in a byte; 'j' would give 270, wrap to 14 and no longer
    // map back to its letter.
    const auto level = static_cast<uint8_t>((letter - 'a') * 30);
    frame = kit::testing::solidImage(1, 1, {level, level, level});
    EXPECT_TRUE(detector.add(frame));
  }
  const auto segments = detector.finish();
  EXPECT_TRUE(segments.has_value());
  int64_t slides = 0;
  for (const segment& s : segments.value_or(std::vector<segment>{})) {
    run.entries.push_back(fmt::format("{}-{} {}", s.start, s.end,
                                      s.isVideo ? s.videoName : fmt::format("f{}", s.image)));
    // Each slide entry's kept frame is its chosen one.
    if (!s.isVideo) {
      // Slide numbers count from 1 over the slide entries alone, hence the increment before use. A
      // number that was not kept reads as a zero char, which matches no letter.
      EXPECT_EQ(run.kept[++slides], frames[static_cast<size_t>(s.image)]);
    }
  }
  // Catches slides that a video range replaced without dropping them.
  EXPECT_EQ(run.kept.size(), static_cast<size_t>(slides));
  return run;
}

using Entries = std::vector<std::string>;

TEST(DetectSegments, SplitsFramesIntoSlidesAndVideoRanges) {
  // In the sixth-change case the changes at frames 10 to 15 are six, more than the default 5, so
  // the range starts at 10 and the slides made since are taken back. The run of d starts at 20 and
  // reaches 15 frames at 34, so the range ends at 19 and the next slide takes frame 34.
  const struct {
    const char* name;
    std::string frames;
    DetectionOptions options;
    Entries expected;
  } cases[] = {
      {"a single frame", "a", {}, {"0-0 f0"}},
      {"a still video", "aaaaa", {}, {"0-4 f0"}},
      {"one change", std::string(10, 'a') + std::string(30, 'b'), {}, {"0-9 f0", "10-39 f10"}},
      {"default options: the sixth change in 15 s opens a video range at the first",
       std::string(10, 'a') + "bcbcbcbcbc" + std::string(20, 'd'),
       {},
       {"0-9 f0", "10-19 video0001", "20-39 f34"}},
      {"default options: slides held four seconds stay slides",
       "aaaabbbbccccddddeeeeffff",
       {},
       {"0-3 f0", "4-7 f4", "8-11 f8", "12-15 f12", "16-19 f16", "20-23 f20"}},
      {"changes count across the slides they open",
       "aabcdddd",
       {.videoChanges = 2, .videoWindow = 3},
       {"0-1 f0", "2-3 video0001", "4-7 f6"}},
      {"threshold 0 makes every frame alike", "abab", {.threshold = 0}, {"0-3 f0"}},
      {"threshold above 1 makes every frame a change",
       "aaa",
       {.threshold = 1.5},
       {"0-0 f0", "1-1 f1", "2-2 f2"}},
      {"no changes: a video range opens at the change and closes after a stable run",
       "aaabcdeeee",
       {.videoChanges = 0, .videoWindow = 3},
       {"0-2 f0", "3-5 video0001", "6-9 f8"}},
      {"no changes: a range without frames is dropped and takes no number",
       "aabbbcdfggg",
       {.videoChanges = 0, .videoWindow = 2},
       {"0-1 f0", "2-4 f3", "5-7 video0001", "8-10 f9"}},
      {"a video range still open at the last frame ends there",
       "abcd",
       {.videoChanges = 0},
       {"0-0 f0", "1-3 video0001"}},
      {"one change: a change within the window turns the slide into a video range",
       "aabbcdddd",
       {.videoChanges = 1, .videoWindow = 2},
       {"0-1 f0", "2-4 video0001", "5-8 f6"}},
      {"one change: a change exactly the window back still counts",
       "aabbcccc",
       {.videoChanges = 1, .videoWindow = 2},
       {"0-1 f0", "2-3 video0001", "4-7 f5"}},
      {"one change: a change beyond the window opens a slide",
       "aabbbbc",
       {.videoChanges = 1, .videoWindow = 2},
       {"0-1 f0", "2-5 f2", "6-6 f6"}},
      {"the window is in seconds for changes but in frames for the stable run",
       "aabbccc",
       {.fps = 2, .videoChanges = 1, .videoWindow = 1},
       {"0-1 f0", "2-3 video0001", "4-6 f5"}},
      {"the same frames at 1 fps",
       "aabbccc",
       {.fps = 1, .videoChanges = 1, .videoWindow = 1},
       {"0-1 f0", "2-3 f2", "4-6 f4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PassRun run = runPass(c.frames, c.options);
    EXPECT_EQ(run.entries, c.expected);
  }
}

TEST(DetectSegments, ASlideThatCannotBeKeptEndsThePass) {
  // The second slide is still open when the frames end, so it is made, and refused, in finish;
  // both calls of add succeed.
  SegmentDetector detector({}, {.keep = [](int64_t n, const Image&) -> base::Result<void> {
                                  if (n == 2) return base::fail("write slide_0002.png: disk full");
                                  return {};
                                },
                                .drop = [](int64_t) {}});
  Image frame;
  for (const uint8_t level : {uint8_t{0}, uint8_t{200}}) {
    frame = kit::testing::solidImage(1, 1, {level, level, level});
    ASSERT_TRUE(detector.add(frame));
  }
  const auto segments = detector.finish();
  ASSERT_FALSE(segments.has_value());
  EXPECT_EQ(segments.error().message, "write slide_0002.png: disk full");
}

TEST(DetectSegments, HugeWindowsDoNotOverflow) {
  // Turning the window into frames multiplies it by fps, and 1000 times the largest int64_t does
  // not fit. The single change, at frame 2, is not more than videoChanges, so it opens a slide.
  const PassRun run = runPass(
      "aabb", {.fps = 1000, .videoChanges = 1, .videoWindow = std::numeric_limits<int64_t>::max()});
  EXPECT_EQ(run.entries, (Entries{"0-1 f0", "2-3 f2"}));
}

}  // namespace
}  // namespace framedeck
