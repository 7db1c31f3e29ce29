// The transcription run: split the input, convert and upload every part,
// shift and renumber the returned subtitles, write one SRT file.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace transcribe {

struct Options {
  std::string inFile, outFile, tmpDir, keyFile, language;
  bool progress = false;
  bool progressBar = false;  // err is a terminal that shows a bar over the parts
  int64_t jobs = 3;          // parts converted and uploaded at once
  int64_t retries = 5;       // attempts per upload, the first included
};

// Runs with the options as given (tmpDir empty: the default folder for the
// input); progress and failures go to err. Returns the exit status.
int run(Options o, std::ostream& err);

}  // namespace transcribe
