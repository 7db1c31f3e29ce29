// dubcatalogue: dubs the talk of a catalogue that a batch job's index names.
#include "cmd/dubcast/catalogue/command_line.h"
#include "cmd/dubcast/speech/espeak_voice.h"
#include "internal/base/cli/program_main.h"

int main(int argc, char** argv) {
  return base::programMain(argc, argv,
                           {.runCommandLine = dubcast::runCatalogueCommandLine,
                            .freshWork = {&dubcast::kEspeakWork, 1},
                            .writesFromThreads = true});
}
