// framedeck: pulls one image per slide out of a recorded talk and lists the
// slides and the stretches of moving video with their times.
#include "cmd/framedeck/command_line.h"
#include "internal/base/cli/program_main.h"

// Ctrl-C stops the run at its next frame, and it takes away its frames.
int main(int argc, char** argv) {
  return base::programMain(
      argc, argv, {.runCommandLine = framedeck::runCommandLine, .notesInterruptions = true});
}
