// transcribe's command line: its options and the usage text.
#pragma once

#include "internal/base/cli/program.h"

namespace transcribe {

// Runs on the command line's options and returns the exit status. Only
// -version and the completion scripts go to out: progress and failures are
// written to err, and a progress bar as well when errIsTerminal.
int runCommandLine(const base::CommandLine& line);

}  // namespace transcribe
