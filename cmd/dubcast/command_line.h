// The command line of the dubbing tool: its options, their defaults, their
// parse into the configuration and its checks, and the failure report.
#pragma once

#include "internal/base/cli/program.h"

namespace dubcast {

// Runs on the command line's options and returns the exit status. When
// errIsTerminal, a progress bar over the clips is drawn on err.
int runCommandLine(const base::CommandLine& line);

}  // namespace dubcast
