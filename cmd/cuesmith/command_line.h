// The command line of cuesmith: its options, the usage texts and the
// messages of a run, all of which go to standard output except the option
// list.
#pragma once

#include "internal/base/cli/program.h"

namespace cuesmith {

// Converts the transcript the command line names and returns the exit
// status.
int runCommandLine(const base::CommandLine& line);

}  // namespace cuesmith
