// transcribe: turns a WAV or MP3 recording into one SRT subtitle file with
// the transcription service, five minutes at a time.
#include "cmd/transcribe/command_line.h"
#include "internal/base/cli/program_main.h"

int main(int argc, char** argv) {
  return base::programMain(argc, argv, {transcribe::runCommandLine});
}
