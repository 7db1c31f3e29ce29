// Sample-rate conversion for clips that a voice delivers at another rate
// than the cache's.
#pragma once

#include <vector>

#include "internal/base/core/error.h"

namespace dubcast {

// The samples converted from fromRate to toRate with libsamplerate (sinc,
// medium quality), as floats at full scale +-1.0.
base::Result<std::vector<float>> resample(const std::vector<short>& samples, int fromRate,
                                          int toRate);

}  // namespace dubcast
