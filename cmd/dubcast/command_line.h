// The command line of the dubbing tool: its options, their defaults, the
// input check, and the failure report.
#pragma once

#include "cmd/dubcast/config.h"
#include "internal/base/cli/program.h"
#include "internal/base/core/error.h"

namespace dubcast {

// Exactly one of VTTFile, SayText and TextFile must be given (not empty).
base::Result<void> validateInput(const Config& config);

// Fit is "push" or "stretch", and MaxStretch a finite number of 1 or more.
base::Result<void> validateFit(const Config& config);

// Jobs and Retries are 1 or more.
base::Result<void> validateServiceSettings(const Config& config);

// Runs on the command line's options and returns the exit status. When
// errIsTerminal, a progress bar over the clips is drawn on err.
int runCommandLine(const base::CommandLine& line);

}  // namespace dubcast
