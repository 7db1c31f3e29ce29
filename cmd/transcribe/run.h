// The transcription run: split the input, convert and upload every part,
// shift and renumber the returned subtitles, write one SRT file.
#pragma once

#include <string>
#include <vector>

namespace transcribe {

// Parses the options and runs; returns the exit status.
int run(const std::vector<std::string>& args, const std::string& program);

}  // namespace transcribe
