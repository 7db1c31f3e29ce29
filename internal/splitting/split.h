// Cuts one WAV or MP3 file into consecutive WAV parts of bounded length,
// preferring to cut in the middle of pauses.
#pragma once

#include <iostream>
#include <string>
#include <vector>

#include "internal/base/cli/numbered_names.h"
#include "internal/base/cli/progress_bar.h"
#include "internal/base/core/duration.h"
#include "internal/base/core/error.h"

namespace splitting {

// The part files' names: part_001.wav, part_002.wav, ...
inline constexpr base::NumberedNames kPartNames{"part_", 3, ".wav"};

// One written part: the frames from Start up to End (exclusive) of the input.
struct Segment {
  std::string Path;  // the output folder joined with "part_%03d.wav"
  base::Duration Start{};
  base::Duration End{};
};

// Lengths that give sound parts: maxLen above zero, and tolerance from zero
// up to maxLen (exclusive). Any other pair ends a part at nearly every frame.
enum class LengthFault { None, MaxLen, Tolerance };
LengthFault lengthFault(base::Duration maxLen, base::Duration tolerance);

// Writes the parts of input (".wav" or ".mp3" in any case) into the existing
// folder outDir, overwriting files of the same names, and returns them in
// order. A part ends in the middle of the most recent pause once it is at
// least maxLen - tolerance long, and is never longer than maxLen + tolerance;
// a pause ends one part at most, and no part but the last is a tenth of
// maxLen or shorter.
// The parts hold the input's frames exactly (for MP3, the decoded 16-bit
// stereo). An input without frames gives no parts. Lengths with a fault, or
// an input that is itself a file of outDir under a part's name, fail before
// any part is written. On other failures, the parts written before stay.
// Damaged stretches inside an MP3 become silence of their length, each with
// a line on warnings. A progress bar, when given, follows the bytes of the
// input read; clearing it at the end is left to the caller. New part files
// get partPermissions before the process's mask.
base::Result<std::vector<Segment>> SplitFile(const std::string& input, const std::string& outDir,
                                             base::Duration maxLen, base::Duration tolerance,
                                             std::ostream& warnings = std::cerr,
                                             base::ProgressBar* progress = nullptr,
                                             unsigned partPermissions = 0666);

}  // namespace splitting
