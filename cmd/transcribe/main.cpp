// transcribe: turns a WAV or MP3 recording into one SRT subtitle file with
// the transcription service, five minutes at a time.
#include <iostream>
#include <string>
#include <vector>

#include "cmd/transcribe/run.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return transcribe::run(std::vector<std::string>(argv + 1, argv + argc), argv[0]);
}
