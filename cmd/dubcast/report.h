// dubcast's stages tell the kit's run report (internal/base/cli/report.h).
#pragma once

#include "internal/base/cli/report.h"

namespace dubcast {

using base::Report;
using base::Verbosity;

}  // namespace dubcast
