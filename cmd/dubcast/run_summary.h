// The closing line of a run, printed with --quiet as well: the output's
// length, where its clips came from, and how far clips were pushed back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cmd/dubcast/clips/clip_source.h"
#include "cmd/dubcast/timeline/mixer.h"
#include "internal/base/core/duration.h"

namespace dubcast {

// Where each segment's current clip came from this run: the first time it
// was put in place under its current path (a clip regenerated at a new
// speed is a new clip; one found again by a later render is the same).
struct ClipOrigins {
  std::vector<std::string> paths;
  std::vector<ClipSource> sources;
};

void noteClip(ClipOrigins& origins, size_t segment, const std::string& path, ClipSource source);

struct RunSummary {
  std::string output;
  base::Duration length{0};
  int64_t fromLocalCache = 0;
  int64_t fromS3 = 0;
  int64_t synthesised = 0;
  int64_t pushedBack = 0;  // clips that start after their cue
  base::Duration largestDelay{0};
};

RunSummary summarise(const Mix& mix, const ClipOrigins& origins, const std::string& output);

// "Summary: talk.wav, 1m2.5s long; clips: 10 from the local cache, 2 from
// S3, 3 synthesised; 2 pushed back, largest delay 1.3s"
std::string runSummaryLine(const RunSummary& summary);

}  // namespace dubcast
