// cuesmith: converts a timecoded transcript into a WebVTT file.
#include <iostream>
#include <string>
#include <vector>

#include "cmd/cuesmith/command_line.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return cuesmith::runCommandLine(argv[0], std::vector<std::string>(argv + 1, argv + argc),
                                  std::cout, std::cerr);
}
