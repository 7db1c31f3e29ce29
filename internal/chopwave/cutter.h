// Where the parts end: the cut rules, applied frame by frame as the frames
// stream in. A part ends in the middle of the most recent pause (at least
// 0.5 s of quiet frames) once it is long enough, or hard after maxLen +
// tolerance frames when it holds no pause. A pause gives one cut: the rest
// of the quiet run that held a pause cut is no pause for the next part.
#pragma once

#include <cstdint>

#include "internal/base/duration.h"

namespace chopwave {

struct CutRules {
  int64_t silenceSamples = 0;  // the shortest quiet run that counts as a pause
  int64_t maxSamples = 0;      // frames(maxLen)
  int64_t minSamples = 0;      // frames(maxLen - tolerance)
  int64_t maxTolSamples = 0;   // frames(maxLen + tolerance)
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

// The parts that one frame ends: none, one, or two when a pause cut and a
// hard cut fall on the same frame. Each cut is the end (exclusive) of a part.
struct Cuts {
  int count = 0;
  int64_t end[2] = {};
};

// Takes the next frame, quiet or not, and returns the parts it ends.
inline Cuts advance(Cutter& c, bool quiet) {
  Cuts cuts;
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
  if (curLen >= c.rules.minSamples && c.lastSilence > c.segmentStart &&
      (curLen >= c.rules.maxSamples || c.pos - c.lastSilence + 1 >= c.rules.silenceSamples)) {
    cuts.end[cuts.count++] = c.lastSilence;
    c.segmentStart = c.lastSilence;
    c.pauseCut = c.lastSilence;
    c.lastSilence = -1;
  }
  c.pos++;
  // The length before a pause cut decides: both cuts can fall on one frame.
  if (curLen >= c.rules.maxTolSamples) {
    cuts.end[cuts.count++] = c.pos;
    c.segmentStart = c.pos;
    c.lastSilence = -1;
    c.silenceCount = 0;
  }
  return cuts;
}

// The first frame at which advance() can end a part as long as the
// remembered pause stays as it is, which it does until a quiet run reaches
// silenceSamples frames. Before it, a frame changes nothing but the length
// of the current quiet run.
int64_t nextPossibleCut(const Cutter& c);

}  // namespace chopwave
