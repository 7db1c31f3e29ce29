// cuesmith: converts a timecoded transcript into a WebVTT file.
#include "cmd/cuesmith/command_line.h"
#include "internal/base/cli/program_main.h"

int main(int argc, char** argv) {
  return base::programMain(argc, argv, {cuesmith::runCommandLine});
}
