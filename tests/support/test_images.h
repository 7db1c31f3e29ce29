// Images for the tests: decoded images built in memory, and real PNG and
// JPEG files encoded with libspng and libjpeg.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cmd/framedeck/image.h"

namespace kit::testing {

using Rgb = std::array<uint8_t, 3>;

// An opaque 8-bit image of one colour, its rectangle at (x0, y0).
framedeck::Image solidImage(int width, int height, Rgb color, int x0 = 0, int y0 = 0);

// A premultiplied 16-bit image from explicit samples (4 per pixel).
framedeck::Image rgba16Image(int width, int height, std::vector<uint16_t> samples);

struct PngSpec {
  uint32_t width = 1;
  uint32_t height = 1;
  uint8_t bitDepth = 8;
  uint8_t colorType = 2;  // 0 gray, 2 RGB, 3 palette, 4 gray+alpha, 6 RGBA
  // Rows as PNG stores them: packed below 8 bits, 16-bit samples in host order.
  std::vector<uint8_t> pixels;
  std::vector<Rgb> palette;
  // tRNS: alpha per palette entry, or the one transparent gray/RGB value.
  std::vector<uint8_t> paletteAlpha;
  std::vector<uint16_t> transparentValue;
};

std::string encodePng(const PngSpec& spec);

// 16-bit samples as the bytes of PngSpec::pixels.
std::vector<uint8_t> samples16(const std::vector<uint16_t>& samples);

// A baseline JPEG; components is 1 (gray) or 3 (RGB).
std::string encodeJpeg(int width, int height, int components, const std::vector<uint8_t>& pixels,
                       int quality = 95);

// A PNG file of an opaque 8-bit RGB image.
std::string encodeRgbPng(const framedeck::Image& image);

// png with the width and height of its header replaced (and the header's
// CRC made to match), as a file that lies about its size would have them.
std::string withPngSize(std::string png, uint32_t width, uint32_t height);

}  // namespace kit::testing
