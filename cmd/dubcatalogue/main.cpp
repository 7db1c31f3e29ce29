// dubcatalogue: dubs the talk of a catalogue that a batch job's index names.
#include "cmd/dubcast/speech/espeak_voice.h"
#include "cmd/dubcatalogue/command_line.h"
#include "internal/base/cli/program_main.h"

int main(int argc, char** argv) {
  return base::programMain(argc, argv,
                           {.runCommandLine = dubcatalogue::runCommandLine,
                            .freshWork = {&dubcast::kEspeakWork, 1},
                            .writesFromThreads = true});
}
