// cuesmith: converts a timecoded transcript into a WebVTT file.
#include <iostream>
#include <string>
#include <vector>

#include "cmd/cuesmith/command_line.h"
#include "internal/base/platform/console.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  base::setUpStandardStreams();
  const std::vector<std::string> args = base::commandLineArguments(argc, argv);
  return cuesmith::runCommandLine(args[0], std::vector<std::string>(args.begin() + 1, args.end()),
                                  std::cout, std::cerr);
}
