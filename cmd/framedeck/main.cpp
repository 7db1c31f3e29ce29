// framedeck: pulls one image per slide out of a recorded talk and lists the
// slides and the stretches of moving video with their times.
#include <iostream>
#include <string>
#include <vector>

#include "cmd/framedeck/command_line.h"
#include "internal/base/terminal.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return framedeck::runCommandLine(argv[0], std::vector<std::string>(argv + 1, argv + argc),
                                   std::cout, std::cerr, base::standardErrorIsTerminal());
}
