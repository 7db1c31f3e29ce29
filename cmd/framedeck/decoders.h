// The format decoders behind decodeImage, and the limits they share.
#pragma once

#include <cstdint>
#include <span>

#include "cmd/framedeck/image.h"
#include "internal/base/core/error.h"

namespace framedeck {

// Decoded images are bounded: 8192 x 8192 pixels covers every video frame
// size in use (8K is 7680 x 4320), and a hostile header cannot make the
// decoder allocate more.
inline constexpr int64_t kMaxPixels = int64_t{1} << 26;

base::Result<void> decodePng(std::span<const uint8_t> data, Image& image);
base::Result<void> decodeJpeg(std::span<const uint8_t> data, Image& image);

}  // namespace framedeck
