// The catalogue job: dubs the one talk of a catalogue that a batch engine's
// index names, with dubcast run in this process, and does nothing for a talk
// whose output is there already.
#pragma once

#include "internal/base/cli/program.h"

namespace dubcatalogue {

// Runs on the command line's options and returns the exit status.
int runCommandLine(const base::CommandLine& line);

}  // namespace dubcatalogue
