// Decoded frames: a bounding rectangle and, per pixel, colour that reads as
// four 16-bit channels (red, green, blue premultiplied by alpha, then alpha).
// Opaque 8-bit sources keep their 8-bit samples, which read widened by 257.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "internal/base/core/error.h"

namespace framedeck {

// Minimum corner inclusive, maximum corner exclusive.
struct Rect {
  int minX = 0;
  int minY = 0;
  int maxX = 0;
  int maxY = 0;

  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Color16 {
  uint16_t r = 0;
  uint16_t g = 0;
  uint16_t b = 0;
  uint16_t a = 0;
};

enum class PixelLayout {
  Rgb8,                 // opaque, 3 samples of 8 bits per pixel, in rgb8
  PremultipliedRgba16,  // 4 samples of 16 bits per pixel, in rgba16
};

struct Image {
  Rect bounds;
  PixelLayout layout = PixelLayout::Rgb8;
  std::vector<uint8_t> rgb8;
  std::vector<uint16_t> rgba16;
};

int64_t imageWidth(const Image& image);
int64_t imageHeight(const Image& image);

// The colour at (x, y), which must lie inside image.bounds.
Color16 colorAt(const Image& image, int x, int y);

// Decodes a PNG or JPEG file, the format told by its first bytes.
base::Result<Image> loadImage(const std::string& path);

// loadImage into existing storage: the image's pixel buffers and fileBytes
// are reused, which spares a fresh allocation (and its page faults) per frame.
base::Result<void> loadImageInto(const std::string& path, Image& image, std::string& fileBytes);

// Decodes PNG or JPEG bytes into image. Fails with "image: unknown format"
// when neither signature matches.
base::Result<void> decodeImage(std::span<const uint8_t> data, Image& image);

// The PNG file of an opaque 8-bit image (Rgb8): what a slide's frame is kept
// as. Fails for any other layout.
base::Result<std::string> pngFileOf(const Image& image);

}  // namespace framedeck
