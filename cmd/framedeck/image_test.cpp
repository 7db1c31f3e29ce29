#include <gtest/gtest.h>

#include <random>

#include "cmd/framedeck/image.h"
#include "cmd/framedeck/similarity.h"
#include "tests/support/scratch.h"
#include "tests/support/test_images.h"

namespace framedeck {
namespace {

using kit::testing::encodeJpeg;
using kit::testing::encodePng;
using kit::testing::encodeRgbPng;
using kit::testing::rgba16Image;
using kit::testing::samples16;
using kit::testing::ScratchDir;
using kit::testing::solidImage;

// The same pixels in the 16-bit premultiplied layout, read through colorAt.
Image widened(const Image& image) {
  Image wide = image;
  wide.layout = PixelLayout::PremultipliedRgba16;
  wide.rgb8.clear();
  for (int y = image.bounds.minY; y < image.bounds.maxY; y++) {
    for (int x = image.bounds.minX; x < image.bounds.maxX; x++) {
      const Color16 c = colorAt(image, x, y);
      wide.rgba16.insert(wide.rgba16.end(), {c.r, c.g, c.b, c.a});
    }
  }
  return wide;
}

Image loaded(const ScratchDir& dir, const std::string& name, const std::string& bytes) {
  auto image = loadImage(dir.write(name, bytes));
  if (!image) ADD_FAILURE() << name << ": " << image.error().message;
  return image.value_or(Image{});
}

// c * a / 65535 on 16-bit values, the premultiplication as the colour reads.
uint64_t premultiplied8(uint32_t c, uint32_t a) { return c * 257 * (a * 257) / 65535; }

TEST(Similarity, ScoresFollowTheChannelDistanceRule) {
  ScratchDir dir;
  const std::vector<uint8_t> gray2 = {0b00011011};  // 2-bit gray samples 0, 1, 2, 3
  const std::vector<uint8_t> uniformGray(256, 128);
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
      {"16-bit PNG and its 8-bit twin",
       loaded(dir, "rgb16.png",
              encodePng({.bitDepth = 16, .pixels = samples16({10 * 257, 20 * 257, 30 * 257})})),
       solidImage(1, 1, {10, 20, 30}), 1},
      {"16-bit PNG one 16-bit level off",
       loaded(dir, "rgb16-off.png", encodePng({.bitDepth = 16, .pixels = samples16({0, 0, 1})})),
       solidImage(1, 1, {0, 0, 0}), 1 - 1.0 / 196605},
      {"8-bit gray PNG", loaded(dir, "gray.png", encodePng({.colorType = 0, .pixels = {100}})),
       solidImage(1, 1, {100, 100, 100}), 1},
      {"2-bit gray PNG",
       loaded(dir, "gray2.png",
              encodePng({.width = 4, .bitDepth = 2, .colorType = 0, .pixels = gray2})),
       widened([] {
         Image expected = solidImage(4, 1, {});
         expected.rgb8 = {0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255};
         return expected;
       }()),
       1},
      {"palette PNG",
       loaded(dir, "palette.png",
              encodePng({.width = 2,
                         .colorType = 3,
                         .pixels = {1, 0},
                         .palette = {{9, 8, 7}, {200, 100, 50}}})),
       [] {
         Image expected = solidImage(2, 1, {});
         expected.rgb8 = {200, 100, 50, 9, 8, 7};
         return expected;
       }(),
       1},
      {"alpha PNG against black",
       loaded(dir, "alpha.png", encodePng({.colorType = 6, .pixels = {200, 100, 50, 128}})),
       solidImage(1, 1, {0, 0, 0}),
       1 - static_cast<double>(premultiplied8(200, 128) + premultiplied8(100, 128) +
                               premultiplied8(50, 128)) /
               196605},
      {"palette with transparency against black",
       loaded(
           dir, "palette-alpha.png",
           encodePng(
               {.colorType = 3, .pixels = {0}, .palette = {{255, 255, 255}}, .paletteAlpha = {0}})),
       solidImage(1, 1, {0, 0, 0}), 1},
      {"JPEG in a file named .png", loaded(dir, "jpeg.png", encodeJpeg(16, 16, 1, uniformGray)),
       solidImage(16, 16, {128, 128, 128}), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(similarity(c.a, c.b), c.expected);
    EXPECT_EQ(similarity(c.b, c.a), c.expected);
  }
}

// The byte-sum path for two opaque 8-bit frames must give the very score of
// the 16-bit rule: every pair of sample values, in every channel.
TEST(Similarity, EightBitPathMatchesTheSixteenBitRuleExactly) {
  Image a = solidImage(256, 256, {}), b = solidImage(256, 256, {});
  for (size_t k = 0; k < 65536; k++) {
    const uint8_t hi = static_cast<uint8_t>(k >> 8), lo = static_cast<uint8_t>(k);
    a.rgb8[k * 3] = hi, b.rgb8[k * 3] = lo;
    a.rgb8[k * 3 + 1] = lo, b.rgb8[k * 3 + 1] = hi;
    a.rgb8[k * 3 + 2] = static_cast<uint8_t>(hi ^ lo), b.rgb8[k * 3 + 2] = hi;
  }
  EXPECT_EQ(similarity(a, b), similarity(widened(a), widened(b)));
  EXPECT_EQ(similarity(a, b), similarity(a, widened(b)));

  std::mt19937 random(7);
  for (int width = 1; width <= 24; width++) {
    SCOPED_TRACE(width);
    Image x = solidImage(width, 3, {}), y = solidImage(width, 3, {});
    for (auto& s : x.rgb8) s = static_cast<uint8_t>(random());
    for (auto& s : y.rgb8) s = static_cast<uint8_t>(random());
    EXPECT_EQ(similarity(x, y), similarity(widened(x), widened(y)));
  }
}

TEST(LoadImage, DecodesSamplesAsPremultipliedSixteenBitColour) {
  ScratchDir dir;
  const Image rgb =
      loaded(dir, "rgb.png", encodePng({.width = 2, .pixels = {1, 2, 3, 250, 251, 252}}));
  EXPECT_EQ(rgb.layout, PixelLayout::Rgb8);
  EXPECT_EQ(rgb.bounds, (Rect{0, 0, 2, 1}));
  EXPECT_EQ(rgb.rgb8, (std::vector<uint8_t>{1, 2, 3, 250, 251, 252}));

  const Image rgba = loaded(dir, "rgba16.png",
                            encodePng({.width = 3,
                                       .bitDepth = 16,
                                       .colorType = 6,
                                       .pixels = samples16({1000, 2000, 3000, 65535,  //
                                                            1000, 2000, 3000, 32768,  //
                                                            65535, 65535, 65535, 0})})),
              expected = rgba16Image(3, 1,
                                     {1000, 2000, 3000, 65535,                     //
                                      1000 * 32768 / 65535, 2000 * 32768 / 65535,  //
                                      3000 * 32768 / 65535, 32768, 0, 0, 0, 0});
  EXPECT_EQ(rgba.rgba16, expected.rgba16);

  // tRNS on a truecolour image makes that one colour transparent.
  const Image keyed =
      loaded(dir, "keyed.png",
             encodePng({.width = 2, .pixels = {5, 6, 7, 8, 9, 10}, .transparentValue = {5, 6, 7}}));
  EXPECT_EQ(keyed.rgba16, (std::vector<uint16_t>{0, 0, 0, 0, 8 * 257, 9 * 257, 10 * 257, 65535}));
}

TEST(LoadImage, BadFilesFailWithTheDecodersText) {
  ScratchDir dir;
  const std::string png = encodeRgbPng(solidImage(64, 64, {1, 2, 3}));
  // A 1x1 PNG whose header claims 100000 x 100000 pixels.
  const std::string huge =
      kit::testing::withPngSize(encodePng({.pixels = {0, 0, 0}}), 100000, 100000);
  const std::string jpeg = encodeJpeg(16, 16, 1, std::vector<uint8_t>(256, 40));

  const struct {
    const char* name;
    std::string content;
    std::string errorStart;
  } cases[] = {
      {"empty.png", "", "image: unknown format"},
      {"text.png", "not an image", "image: unknown format"},
      {"truncated.png", png.substr(0, png.size() / 2), "png: "},
      {"no-end.png", png.substr(0, png.size() - 12), "png: "},
      {"huge.png", huge, "png: image too large: 100000x100000"},
      {"truncated.jpg", jpeg.substr(0, jpeg.size() / 2), "jpeg: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = loadImage(dir.write(c.name, c.content));
    ASSERT_FALSE(image.has_value());
    EXPECT_TRUE(image.error().message.starts_with(c.errorStart)) << image.error().message;
  }
  const auto missing = loadImage(dir.file("missing.png"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message,
            "open " + dir.file("missing.png") + ": no such file or directory");
}

// A slide's PNG holds its frame's pixels exactly; only 8-bit frames are kept.
TEST(PngFileOf, HoldsTheFramesPixelsExactly) {
  Image frame = solidImage(7, 3, {10, 200, 30});
  frame.rgb8[4] = 255;
  const auto png = pngFileOf(frame);
  ASSERT_TRUE(png) << png.error().message;
  Image back;
  ASSERT_TRUE(decodeImage({reinterpret_cast<const uint8_t*>(png->data()), png->size()}, back));
  EXPECT_EQ(back.bounds, frame.bounds);
  EXPECT_EQ(back.layout, PixelLayout::Rgb8);
  EXPECT_EQ(back.rgb8, frame.rgb8);
  EXPECT_FALSE(pngFileOf(rgba16Image(1, 1, {1, 2, 3, 65535})));
}

}  // namespace
}  // namespace framedeck
