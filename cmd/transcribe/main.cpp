// transcribe: turns a WAV or MP3 recording into one SRT subtitle file with
// the transcription service, five minutes at a time.
#include <iostream>
#include <string>
#include <vector>

#include "cmd/transcribe/command_line.h"
#include "internal/base/terminal.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return transcribe::runCommandLine(argv[0], std::vector<std::string>(argv + 1, argv + argc),
                                    std::cout, std::cerr, base::standardErrorIsTerminal());
}
