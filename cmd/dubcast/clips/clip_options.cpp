/*
 * Refuses a jobs or retries value below 1. Jobs is checked first, so when both are 0 the error
 * names only jobs.
 */
#include "cmd/dubcast/clips/clip_options.h"

#include <string>
#include <utility>

#include "internal/base/cli/program.h"

namespace dubcast {

base::Result<void> validateServiceSettings(const ClipOptions& clips) {
  for (const auto& [name, value] : {std::pair{"jobs", clips.Jobs}, {"retries", clips.Retries}}) {
    if (value < 1) {
      return base::invalidValue(base::DashStyle::Long, name, std::to_string(value),
                                "use 1 or more");
    }
  }
  return {};
}

}  // namespace dubcast
