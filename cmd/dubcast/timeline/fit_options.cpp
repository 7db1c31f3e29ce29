/*
 * Parses the --fit word and checks the fitting options against the build and the allowed range.
 */
#include "cmd/dubcast/timeline/fit_options.h"

#include <string>

#include "cmd/dubcast/timeline/stretch.h"
#include "internal/base/cli/program.h"
#include "internal/base/core/text.h"

namespace dubcast {

// The match is exact: "Stretch" or an empty value is refused.
base::Result<Fit> parseFit(std::string_view given) {
  if (given == "push") return Fit::Push;
  if (given == "stretch") return Fit::Stretch;
  return base::invalidValue(base::DashStyle::Long, "fit", base::quote(given),
                            "use push or stretch");
}

// The range is checked in push mode too. Its negated form also refuses NaN, for which both
// comparisons are false.
base::Result<void> validateFit(const FitOptions& fit) {
  // Asked only for stretching, so pushing works in a build without the library.
  if (fit.Fit == Fit::Stretch && !canStretch()) {
    return base::fail("--fit stretch is not available: this dubcast was built without Rubber Band");
  }
  // Speech sped up more than four times is no longer understood.
  if (!(fit.MaxStretch >= 1 && fit.MaxStretch <= 4)) {
    return base::invalidValue(base::DashStyle::Long, "max-stretch", base::floatText(fit.MaxStretch),
                              "use a number from 1 to 4");
  }
  return {};
}

}  // namespace dubcast
