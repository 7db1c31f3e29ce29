// Frames: a bounding rectangle and, per pixel, three 8-bit samples (red,
// green, blue).
#pragma once

#include <cstdint>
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

struct Image {
  Rect bounds;
  std::vector<uint8_t> rgb8;  // row by row, 3 samples a pixel
};

int64_t imageWidth(const Image& image);
int64_t imageHeight(const Image& image);

// The PNG file of an image: what a slide's frame is kept as.
base::Result<std::string> pngFileOf(const Image& image);

}  // namespace framedeck
