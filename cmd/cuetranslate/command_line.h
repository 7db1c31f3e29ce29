// The command line of cuetranslate: its options, in dubcast's style, and
// their checks.
#pragma once

#include "internal/base/cli/program.h"

namespace cuetranslate {

// Translates the subtitles the command line names and returns the exit
// status.
int runCommandLine(const base::CommandLine& line);

}  // namespace cuetranslate
