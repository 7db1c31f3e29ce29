/*
 * Tests the similarity score and the PNG encoder on small generated images. The score is checked
 * first against hand-worked values, then against plainSimilarity, a simple reference that sums
 * every sample difference. The encoder is checked by writing its output to a scratch file and
 * reading it back.
 */
#include <gtest/gtest.h>

#include <random>

#include "cmd/framedeck/image.h"
#include "cmd/framedeck/similarity.h"
#include "tests/support/scratch.h"
#include "tests/support/test_images.h"

namespace framedeck {
namespace {

using kit::testing::ScratchDir;
using kit::testing::solidImage;

// The score is 1 minus the summed sample differences over the largest possible sum. One pixel has
// 3 * 255 = 765 levels, so a single level costs 1/765. Bounds count too: a different size or
// origin scores 0 even when the colours match.
TEST(Similarity, ScoresFollowTheChannelDistanceRule) {
  const struct {
    const char* name;
    Image a, b;
    double expected;
  } cases[] = {
      {"identical", solidImage(4, 3, {10, 20, 30}), solidImage(4, 3, {10, 20, 30}), 1},
      {"black and white", solidImage(4, 3, {0, 0, 0}), solidImage(4, 3, {255, 255, 255}), 0},
      {"one level in one channel of one pixel", solidImage(1, 1, {0, 0, 0}),
       solidImage(1, 1, {0, 1, 0}), 1 - 1.0 / 765},
      {"different sizes", solidImage(4, 3, {1, 2, 3}), solidImage(3, 4, {1, 2, 3}), 0},
      {"different origins", solidImage(4, 3, {1, 2, 3}), solidImage(4, 3, {1, 2, 3}, 1, 0), 0},
      {"empty images", solidImage(0, 0, {}), solidImage(0, 0, {}), 1},
      {"empty images of different origins", solidImage(0, 0, {}), solidImage(0, 0, {}, 0, 5), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(similarity(c.a, c.b), c.expected);
    // Swapping the arguments must not change the score.
    EXPECT_EQ(similarity(c.b, c.a), c.expected);
  }
}

// The rule summed plainly, sample by sample.
double plainSimilarity(const Image& a, const Image& b) {
  // Both images need the same number of samples, and at least one, or the division below would be
  // 0/0.
  uint64_t diff = 0;
  for (size_t i = 0; i < a.rgb8.size(); i++) {
    diff += a.rgb8[i] > b.rgb8[i] ? a.rgb8[i] - b.rgb8[i] : b.rgb8[i] - a.rgb8[i];
  }
  return 1 - static_cast<double>(diff) / static_cast<double>(a.rgb8.size() * 255);
}

// The sum taken 16 bytes at a time gives the very score of the plain one:
// every pair of sample values, in every channel, and rows of every length
// around a multiple of 16 bytes.
TEST(Similarity, MatchesTheRuleSummedSampleBySample) {
  Image a = solidImage(256, 256, {}), b = solidImage(256, 256, {});
  // The 256 * 256 pixels number every pair of byte values once. For k = 0x0105, hi is 1 and lo is
  // 5, so the channels compare 1 with 5, 5 with 1, and 4 with 1.
  for (size_t k = 0; k < 65536; k++) {
    const uint8_t hi = static_cast<uint8_t>(k >> 8), lo = static_cast<uint8_t>(k);
    a.rgb8[k * 3] = hi, b.rgb8[k * 3] = lo;
    a.rgb8[k * 3 + 1] = lo, b.rgb8[k * 3 + 1] = hi;
    // For a fixed hi, hi ^ lo still takes all 256 values as lo runs, so this channel also meets
    // every pair, in another order.
    a.rgb8[k * 3 + 2] = static_cast<uint8_t>(hi ^ lo), b.rgb8[k * 3 + 2] = hi;
  }
  EXPECT_EQ(similarity(a, b), plainSimilarity(a, b));

  // The fixed seed gives the same samples on each run, so a failure can be repeated.
  std::mt19937 random(7);
  // Rows run from 3 to 72 bytes. As 3 and 16 share no factor, these widths leave every possible
  // remainder after 16-byte blocks.
  for (int width = 1; width <= 24; width++) {
    SCOPED_TRACE(width);
    Image x = solidImage(width, 3, {}), y = solidImage(width, 3, {});
    for (auto& s : x.rgb8) s = static_cast<uint8_t>(random());
    for (auto& s : y.rgb8) s = static_cast<uint8_t>(random());
    EXPECT_EQ(similarity(x, y), plainSimilarity(x, y));
  }
}

// A slide's PNG holds its frame's pixels exactly.
TEST(PngFileOf, HoldsTheFramesPixelsExactly) {
  ScratchDir dir;
  Image frame = solidImage(7, 3, {10, 200, 30});
  // Sample 4 is the green of the second pixel. One pixel unlike the rest makes a shifted or
  // reordered result visible, which a solid colour could hide.
  frame.rgb8[4] = 255;
  const auto png = pngFileOf(frame);
  ASSERT_TRUE(png) << png.error().message;
  const auto back = kit::testing::readPng(dir.write("slide.png", *png));
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(back->bounds, frame.bounds);
  EXPECT_EQ(back->rgb8, frame.rgb8);
}

}  // namespace
}  // namespace framedeck
