// The timeline that the padding calculation and the mixer share: clips
// measured without their trailing silence, and the one placement rule that
// starts each clip at its cue or, when the clip before is still playing,
// after it with a fifth of the subtitles' pause between them.
#pragma once

#include <string>
#include <vector>

#include "cmd/dubcast/script/segment.h"
#include "internal/base/core/duration.h"
#include "internal/base/core/error.h"

namespace dubcast {

// The per-segment placement record. Only the trimmed clip's length is kept,
// not its samples, so memory does not grow with the timeline.
struct SegmentInfo {
  std::string Path;
  base::Duration VTTStartTime{0};
  base::Duration VTTEndTime{0};
  int64_t Length = 0;  // samples of the clip after trimEndSilence
  int64_t RenderStart = 0;
  int64_t RenderEnd = 0;  // RenderStart + Length
  std::string Text;
  double Speed = 1;
};

// Whole seconds plus the remainder, so long durations keep their precision.
double seconds(base::Duration d);

// seconds(d) * sampleRate, truncated toward zero.
int64_t samples(base::Duration d, int64_t sampleRate);

// The durations, truncated, of a sample count: count / rate * 1e9 (the
// order the padding messages use) and count * 1e9 / rate (the order of
// the rendered length).
base::Duration samplesToDuration(double count, int64_t sampleRate);
base::Duration renderedDuration(int64_t count, int64_t sampleRate);

struct MeasuredClips {
  std::vector<SegmentInfo> infos;
  double peak = 0;  // the largest |sample| of all trimmed clips
};

// Reads every clip, in order, into one reused buffer. Error: the loader's
// ("failed to open audio file <path>: ..." or "failed to decode WAV file
// <path>: ...").
base::Result<MeasuredClips> measureClips(const std::vector<AudioSegment>& segments);

struct Placement {
  int64_t desiredStart = 0;  // samples(VTTStartTime)
  int64_t actualStart = 0;
  base::Duration vttGap{0};  // the subtitles' pause before a late clip; 0 when on time
  double delay = 0;          // seconds of gap put before a late clip
};

// Where clip j goes when the previous clip ends at lastRenderedEnd.
Placement placeClip(const std::vector<SegmentInfo>& infos, size_t j, int64_t lastRenderedEnd,
                    int64_t sampleRate);

// What automatic padding adds beyond the last clip's end.
constexpr base::Duration kPaddingMargin = std::chrono::milliseconds(500);

// The end padding that lets every clip fit after totalDuration, plus
// kPaddingMargin.
base::Result<base::Duration> calculateRequiredPadding(const std::vector<AudioSegment>& segments,
                                                      base::Duration totalDuration,
                                                      int64_t sampleRate);

// samples(totalDuration + padding), refused when negative or more than a
// WAV file can hold.
base::Result<int64_t> outputSamples(base::Duration totalDuration, base::Duration padding,
                                    int64_t sampleRate);

}  // namespace dubcast
