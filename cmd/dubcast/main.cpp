// dubcast: speaks timed subtitles with synthetic voices into one WAV file.
#include <iostream>
#include <string>
#include <vector>

#include "cmd/dubcast/command_line.h"
#include "internal/base/terminal.h"

int main(int argc, char** argv) {
  return dubcast::runCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                 std::cerr, base::standardErrorIsTerminal());
}
