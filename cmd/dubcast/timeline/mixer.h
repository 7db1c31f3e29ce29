// The timeline mixer, in two passes so that memory does not grow with the
// timeline: mixAudio places every clip, runs the fit and automatic-speed
// tests, reports where each clip lands and finds the peak; writeMix then
// streams silence and the clips' samples into the output file. Clips never
// overlap, so the output is silence with each clip copied in at its place,
// divided by the peak when that exceeds full scale.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "cmd/dubcast/report.h"
#include "cmd/dubcast/script/segment.h"
#include "cmd/dubcast/timeline/timeline.h"
#include "internal/base/core/duration.h"
#include "internal/base/core/error.h"

namespace dubcast {

struct Mix {
  std::vector<SegmentInfo> segments;  // placed
  int64_t totalSamples = 0;
  int64_t sampleRate = 0;
  double divisor = 1;  // the peak when above full scale, else 1
};

// With automatic speed, the first clip longer than its cue: the mix stops
// there, and that clip is to be made faster.
struct ClipOverrun {
  size_t segment = 0;  // index in the plan
  base::Duration actual{0};
  base::Duration required{0};
};

// "segment %d duration %v exceeds required duration %v; needs to be
// regenerated with autospeed"
std::string overrunText(const ClipOverrun& overrun);

// The placed mix, or with autoSpeed the first clip longer than its cue.
// Errors: a clip that cannot be read, or one that does not fit the output
// ("segment %d would exceed output duration ...", "segment %d exceeds
// output duration while mixing ...").
base::Result<std::variant<Mix, ClipOverrun>> mixAudio(const std::vector<AudioSegment>& segments,
                                                      base::Duration totalDuration,
                                                      int64_t sampleRate, base::Duration padding,
                                                      bool autoSpeed, Report& report);

// Writes the mix as a 16-bit mono WAV file, through a temporary name when
// outputPath is a regular file or absent.
base::Result<void> writeMix(const Mix& mix, const std::string& outputPath);

}  // namespace dubcast
