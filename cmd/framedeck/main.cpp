// framedeck: pulls one image per slide out of a recorded talk and lists the
// slides and the stretches of moving video with their times.
#include <iostream>
#include <string>
#include <vector>

#include "cmd/framedeck/command_line.h"
#include "internal/base/platform/console.h"
#include "internal/base/platform/interrupt.h"
#include "internal/base/platform/terminal.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  base::setUpStandardStreams();
  const std::vector<std::string> args = base::commandLineArguments(argc, argv);
  // Ctrl-C stops the run at its next frame, and it takes away its frames.
  base::noteInterruptions();
  const int status =
      framedeck::runCommandLine(args[0], std::vector<std::string>(args.begin() + 1, args.end()),
                                std::cout, std::cerr, base::standardErrorIsTerminal());
  base::endIfInterrupted();
  return status;
}
