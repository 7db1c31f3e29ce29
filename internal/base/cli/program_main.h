// What a program's main does around its command line: the standard streams
// set up (UTF-8 on Windows), the arguments read, and, where the program
// wants them, fresh-process work served and interruptions noted.
#pragma once

#include <span>

#include "internal/base/cli/program.h"
#include "internal/base/platform/fresh_process.h"

namespace base {

struct ProgramMain {
  int (*runCommandLine)(const CommandLine& line);
  // The work this program runs in fresh processes: a process started for
  // one does it and ends.
  std::span<const FreshWork> freshWork = {};
  // Ctrl-C noted for the run to stop at its next check and tidy up; the
  // program then ends as interrupted.
  bool notesInterruptions = false;
  // Threads of the program write to the standard streams: they then stay
  // in step with C's stdio, whose writes are locked. Unsynchronised streams
  // are faster but not safe across threads (a line to std::cerr flushes
  // std::cout, which another thread may be writing).
  bool writesFromThreads = false;
};

// The whole of main: returns the exit status.
int programMain(int argc, char** argv, const ProgramMain& program);

}  // namespace base
