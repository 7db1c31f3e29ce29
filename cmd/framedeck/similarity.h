// How alike two frames are: one minus the mean absolute difference of their
// red, green and blue channels, as a fraction of full scale.
#pragma once

#include <cstdint>

#include "cmd/framedeck/image.h"

namespace framedeck {

// a - b when a is greater, else b - a.
uint32_t absDiff(uint32_t a, uint32_t b);

// 1 for identical colour (and for two empty images), 0 for images whose
// rectangles differ in any coordinate. Sums every pixel's 16-bit channel
// distances in 64 bits and divides once: 1 - diff / (3 * 65535 * pixels).
double similarity(const Image& a, const Image& b);

}  // namespace framedeck
