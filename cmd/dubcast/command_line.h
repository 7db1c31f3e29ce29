// The command line of the dubbing tool: its options, their defaults, the
// input check, and the failure report.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cmd/dubcast/config.h"
#include "internal/base/core/error.h"

namespace dubcast {

// Exactly one of VTTFile, SayText and TextFile must be given (not empty).
base::Result<void> validateInput(const Config& config);

// Fit is "push" or "stretch", and MaxStretch a finite number of 1 or more.
base::Result<void> validateFit(const Config& config);

// Jobs and Retries are 1 or more.
base::Result<void> validateServiceSettings(const Config& config);

// Parses args (without the program name), runs, and returns the exit status.
// When errIsTerminal, a progress bar over the clips is drawn on err.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   bool errIsTerminal = false);

}  // namespace dubcast
