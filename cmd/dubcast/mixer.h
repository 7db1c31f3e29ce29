// The timeline mixer, in two passes so that memory does not grow with the
// timeline: mixAudio places every clip, runs the fit and automatic-speed
// tests, prints where each clip lands and finds the peak; writeMix then
// streams silence and the clips' samples into the output file. Clips never
// overlap, so the output is silence with each clip copied in at its place,
// divided by the peak when that exceeds full scale.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cmd/dubcast/segment.h"
#include "cmd/dubcast/timeline.h"
#include "internal/base/duration.h"
#include "internal/base/error.h"

namespace dubcast {

struct Mix {
  std::vector<SegmentInfo> segments;  // placed
  int64_t totalSamples = 0;
  int64_t sampleRate = 0;
  double divisor = 1;  // the peak when above full scale, else 1
};

// Errors: a clip that cannot be read, one that does not fit the output
// ("segment %d would exceed output duration ...", "segment %d exceeds
// output duration while mixing ..."), and with autoSpeed a clip longer than
// its cue ("segment %d duration %v exceeds required duration %v; needs to
// be regenerated with autospeed").
base::Result<Mix> mixAudio(const std::vector<AudioSegment>& segments, base::Duration totalDuration,
                           int64_t sampleRate, base::Duration padding, bool autoSpeed,
                           std::ostream& out);

// Writes the mix as a 16-bit mono WAV file, through a temporary name when
// outputPath is a regular file or absent.
base::Result<void> writeMix(const Mix& mix, const std::string& outputPath);

}  // namespace dubcast
