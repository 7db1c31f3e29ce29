// chopwave: cuts a WAV or MP3 file into WAV parts of about a given length,
// cutting in pauses where it can, and lists the parts with their times.
#include <iostream>
#include <string>
#include <vector>

#include "cmd/chopwave/command_line.h"
#include "internal/base/platform/console.h"
#include "internal/base/platform/terminal.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  base::setUpStandardStreams();
  const std::vector<std::string> args = base::commandLineArguments(argc, argv);
  return chopwave::runCommandLine(args[0], std::vector<std::string>(args.begin() + 1, args.end()),
                                  std::cout, std::cerr, base::standardErrorIsTerminal());
}
