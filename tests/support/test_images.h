// Images for framedeck's tests: frames built in memory, and the pixels of
// PNG files read back with libspng.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "cmd/framedeck/image.h"
#include "internal/base/core/error.h"

namespace kit::testing {

using Rgb = std::array<uint8_t, 3>;

// An image of one colour, its rectangle at (x0, y0).
framedeck::Image solidImage(int width, int height, Rgb color, int x0 = 0, int y0 = 0);

// The pixels of a PNG file without alpha and of at most 8 bits a sample
// (what ffmpeg and framedeck write), read with libspng; fails with the
// reason for any other file.
base::Result<framedeck::Image> readPng(const std::string& path);

}  // namespace kit::testing
