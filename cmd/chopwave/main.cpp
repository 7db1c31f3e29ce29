// chopwave: cuts a WAV or MP3 file into WAV parts of about a given length,
// cutting in pauses where it can, and lists the parts with their times.
#include "cmd/chopwave/command_line.h"
#include "internal/base/cli/program_main.h"

int main(int argc, char** argv) {
  return base::programMain(argc, argv, {chopwave::runCommandLine});
}
