// How alike two frames are: one minus the mean absolute difference of their
// red, green and blue channels, as a fraction of full scale.
#pragma once

#include "cmd/framedeck/image.h"

namespace framedeck {

// 1 for identical colour (and for two empty images), 0 for images whose
// rectangles differ in any coordinate. Sums every sample's distance in 64
// bits and divides once: 1 - diff / (3 * 255 * pixels).
double similarity(const Image& a, const Image& b);

}  // namespace framedeck
