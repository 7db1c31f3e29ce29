// framedeck's command line: its options, their ranges and the usage text.
#pragma once

#include "internal/base/cli/program.h"

namespace framedeck {

// Runs on the command line's options and returns the exit status: 0, 1 on
// a failure, 2 on an option error.
int runCommandLine(const base::CommandLine& line);

}  // namespace framedeck
