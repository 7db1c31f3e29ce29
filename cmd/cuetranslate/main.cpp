// cuetranslate: translates subtitles into another language, keeping their
// timing, identifiers and speakers.
#include "cmd/cuetranslate/command_line.h"
#include "internal/base/cli/program_main.h"

int main(int argc, char** argv) {
  return base::programMain(argc, argv, {cuetranslate::runCommandLine});
}
