// What becomes of a clip longer than its cue (--fit, --max-stretch).
#pragma once

#include <string_view>

#include "internal/base/core/error.h"

namespace dubcast {

enum class Fit {
  Push,     // later clips wait
  Stretch,  // sped up, keeping its pitch, up to MaxStretch
};

struct FitOptions {
  dubcast::Fit Fit = dubcast::Fit::Push;
  double MaxStretch = 1.25;  // the largest speed-up that stretching applies
};

// "push" or "stretch".
base::Result<Fit> parseFit(std::string_view given);

// Stretching is built in when asked for, and MaxStretch is from 1 to 4.
base::Result<void> validateFit(const FitOptions& fit);

}  // namespace dubcast
