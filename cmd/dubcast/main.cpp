// dubcast: speaks timed subtitles with synthetic voices into one WAV file.
#include <iostream>
#include <string>
#include <vector>

#include "cmd/dubcast/command_line.h"
#include "cmd/dubcast/speech/espeak_voice.h"
#include "internal/base/platform/console.h"
#include "internal/base/platform/fresh_process.h"
#include "internal/base/platform/terminal.h"

int main(int argc, char** argv) {
  if (const auto status = base::serveFreshWork({&dubcast::kEspeakWork, 1})) return *status;
  base::setUpStandardStreams();
  const std::vector<std::string> args = base::commandLineArguments(argc, argv);
  return dubcast::runCommandLine(std::vector<std::string>(args.begin() + 1, args.end()), std::cout,
                                 std::cerr, base::standardErrorIsTerminal());
}
