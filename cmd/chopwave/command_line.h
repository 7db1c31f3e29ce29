// The splitter's command line: its options, the length checks, and the
// listing of the parts on standard output.
#pragma once

#include "internal/base/cli/program.h"

namespace chopwave {

// Splits the input the command line names and returns the exit status.
int runCommandLine(const base::CommandLine& line);

}  // namespace chopwave
