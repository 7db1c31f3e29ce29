// Where the parts end: the cut rules, applied frame by frame as the frames
// stream in. A part ends in the middle of the most recent pause (at least
// 0.5 s of quiet frames) once it is long enough, or hard after maxLen +
// tolerance frames when it holds no pause. A pause gives one cut: the rest
// of the quiet run that held a pause cut is no pause for the next part.
// No part but the last is a sliver: a pause cut needs the pause's middle
// more than a tenth of maxLen into the part, and a part that a pause cut
// begins runs its own length up to a hard cut.
#pragma once

#include <cstdint>
#include <optional>

#include "internal/base/core/duration.h"

namespace splitting {

struct CutRules {
  int64_t silenceSamples = 0;  // the shortest quiet run that counts as a pause
  int64_t maxSamples = 0;      // frames(maxLen)
  int64_t minSamples = 0;      // frames(maxLen - tolerance)
  int64_t maxTolSamples = 0;   // frames(maxLen + tolerance)
  int64_t minPartSamples = 0;  // frames(maxLen / 10): a part cut at a pause is longer
};

CutRules cutRules(base::Duration maxLen, base::Duration tolerance, int64_t rate);

struct Cutter {
  CutRules rules;
  int64_t pos = 0;           // index of the next frame
  int64_t segmentStart = 0;  // first frame of the part being built
  int64_t lastSilence = -1;  // middle of the most recent pause, -1 when none
  int64_t silenceCount = 0;  // length of the current quiet run
  int64_t pauseCut = -1;     // where the last pause cut fell, -1 before one
};

// Takes the next frame, quiet or not, and returns the end (exclusive) of
// the part it ends, if it ends one.
inline std::optional<int64_t> advance(Cutter& c, bool quiet) {
  std::optional<int64_t> cut;
  if (quiet) {
    c.silenceCount++;
    // A run that began at or before the last pause cut is the one that held
    // it: cutting it again would leave parts of nothing but its silence.
    if (c.silenceCount >= c.rules.silenceSamples && c.pos - c.silenceCount >= c.pauseCut) {
      c.lastSilence = c.pos - c.silenceCount / 2;
    }
  } else {
    c.silenceCount = 0;
  }
  const int64_t curLen = c.pos - c.segmentStart + 1;
  if (curLen >= c.rules.minSamples && c.lastSilence - c.segmentStart > c.rules.minPartSamples &&
      (curLen >= c.rules.maxSamples || c.pos - c.lastSilence + 1 >= c.rules.silenceSamples)) {
    cut = c.lastSilence;
    c.segmentStart = c.lastSilence;
    c.pauseCut = c.lastSilence;
    c.lastSilence = -1;
  }
  c.pos++;
  // Never after a pause cut: the part it began is shorter than curLen.
  if (c.pos - c.segmentStart >= c.rules.maxTolSamples) {
    cut = c.pos;
    c.segmentStart = c.pos;
    c.lastSilence = -1;
    c.silenceCount = 0;
  }
  return cut;
}

// The first frame at which advance() can end a part as long as the
// remembered pause stays as it is, which it does until a quiet run reaches
// silenceSamples frames. Before it, a frame changes nothing but the length
// of the current quiet run.
int64_t nextPossibleCut(const Cutter& c);

}  // namespace splitting
