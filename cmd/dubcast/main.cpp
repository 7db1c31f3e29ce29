// dubcast: speaks timed subtitles with synthetic voices into one WAV file.
#include "cmd/dubcast/command_line.h"
#include "cmd/dubcast/speech/espeak_voice.h"
#include "internal/base/cli/program_main.h"

int main(int argc, char** argv) {
  return base::programMain(argc, argv,
                           {.runCommandLine = dubcast::runCommandLine,
                            .freshWork = {&dubcast::kEspeakWork, 1},
                            .writesFromThreads = true});
}
