/*
 * Wraps a program's command line in process setup. Fresh-process work is served before anything
 * else; otherwise the streams, the arguments and the noting of interruptions are made ready, the
 * program runs, and its status is returned unless an interruption ends the process first.
 */
#include "internal/base/cli/program_main.h"

#include <iostream>

#include "internal/base/platform/console.h"
#include "internal/base/platform/interrupt.h"
#include "internal/base/platform/terminal.h"

namespace base {

int programMain(int argc, char** argv, const ProgramMain& program) {
  if (const auto status = serveFreshWork(program.freshWork)) return *status;
  // Has to precede all input and output on the standard streams, as a later call has no guaranteed
  // effect.
  if (!program.writesFromThreads) std::ios::sync_with_stdio(false);
  setUpStandardStreams();
  std::vector<std::string> args = commandLineArguments(argc, argv);
  std::string invokedAs = std::move(args[0]);
  args.erase(args.begin());
  if (program.notesInterruptions) noteInterruptions();
  const int status = program.runCommandLine(
      {std::move(invokedAs), std::move(args), std::cout, std::cerr, standardErrorIsTerminal()});
  if (program.notesInterruptions) endIfInterrupted();
  return status;
}

}  // namespace base
