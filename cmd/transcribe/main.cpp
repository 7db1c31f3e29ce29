// transcribe: turns a WAV or MP3 recording into one SRT subtitle file with
// the transcription service, five minutes at a time.
#include <iostream>
#include <string>
#include <vector>

#include "cmd/transcribe/command_line.h"
#include "internal/base/platform/console.h"
#include "internal/base/platform/terminal.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  base::setUpStandardStreams();
  const std::vector<std::string> args = base::commandLineArguments(argc, argv);
  return transcribe::runCommandLine(args[0], std::vector<std::string>(args.begin() + 1, args.end()),
                                    std::cout, std::cerr, base::standardErrorIsTerminal());
}
