// Fitting by stretching (--fit stretch): a clip longer than the room its cue
// leaves it (the cue and most of the pause before the next cue) is time-stretched
// to fill that room, never faster than --max-stretch; a clip that needs
// more is stretched to the cap and then pushes later clips back as any late
// clip does. Stretched clips are cached beside the others under a checksum
// of their source clip and factor, so a rerun stretches nothing again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cmd/dubcast/report.h"
#include "cmd/dubcast/script/segment.h"
#include "cmd/dubcast/script/subtitles.h"
#include "cmd/dubcast/timeline/fit_options.h"
#include "internal/base/core/error.h"

namespace dubcast {

struct StretchFactor {
  double needed = 1;   // clip length / room
  double applied = 1;  // needed rounded up to 4 decimals, at most the cap; 1: left as it is
};

StretchFactor stretchFactor(int64_t clipSamples, int64_t roomSamples, double maxStretch);

// Samples from segment i's start to its end and on through four fifths of
// the pause before the next cue (of subs, from which the plan was made):
// the last fifth stays a breath between the clips, the one that a late
// clip keeps in push mode.
int64_t roomSamples(const std::vector<AudioSegment>& segments, size_t i, const Subtitles& subs);

struct FitSummary {
  size_t clips = 0;
  size_t stretched = 0;
  double largest = 1;  // the largest factor applied
  size_t tooLong = 0;  // stretched to the cap and still longer than their room
};

// The plan as the mixer is to place it: every clip that overruns its room
// replaced by its stretched copy, made now or taken from the local cache
// (clipFolder). Errors: the clip loader's, "failed to stretch segment %d: %v".
base::Result<std::vector<AudioSegment>> fitByStretching(const std::vector<AudioSegment>& segments,
                                                        const Subtitles& subs,
                                                        const FitOptions& fit,
                                                        const std::string& clipFolder,
                                                        Report& report, FitSummary& summary);

// "Stretched 2 of 5 clips (at most 1.18x); 1 still too long and pushed back"
std::string summaryLine(const FitSummary& summary);

// The indexes of the clips longer than their cues, by the mixer's test for
// automatic speed.
base::Result<std::vector<size_t>> clipsLongerThanCues(const std::vector<AudioSegment>& segments);

// Each segment's "  Stretch: ..." line for the dry run, from the clips
// already in the local cache; nothing is made, moved or sent.
std::vector<std::string> stretchDetails(const std::vector<AudioSegment>& segments,
                                        const Subtitles& subs, const FitOptions& fit);

}  // namespace dubcast
