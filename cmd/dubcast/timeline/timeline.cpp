/*
 * Converts between durations and sample counts, measures clips and lays them one after another on
 * a timeline. The padding calculation measures all clips first, then walks them in order, handing
 * each clip's end to placeClip as the earliest point for the next one, so a late clip can push
 * back those after it. The output length is computed separately from the total duration and the
 * padding, with range checks before the conversion to samples.
 */
#include "cmd/dubcast/timeline/timeline.h"

#include <cmath>

#include <fmt/format.h>

#include "cmd/dubcast/clips/clip_file.h"
#include "internal/audio/wav_file.h"
#include "internal/base/core/checked_math.h"

namespace dubcast {

using namespace std::chrono_literals;

// Quotient and remainder both truncate toward zero and so share a sign: -1.5 s becomes -1 + -0.5.
double seconds(base::Duration d) {
  const int64_t ns = d.count();
  return static_cast<double>(ns / 1'000'000'000) + static_cast<double>(ns % 1'000'000'000) / 1e9;
}

int64_t samples(base::Duration d, int64_t sampleRate) {
  return static_cast<int64_t>(seconds(d) * static_cast<double>(sampleRate));
}

base::Duration samplesToDuration(double count, int64_t sampleRate) {
  return base::Duration(static_cast<int64_t>(count / static_cast<double>(sampleRate) * 1e9));
}

// Multiplying before dividing can round differently from samplesToDuration and change the last
// nanosecond after truncation, so the two are not interchangeable.
base::Duration renderedDuration(int64_t count, int64_t sampleRate) {
  return base::Duration(
      static_cast<int64_t>(static_cast<double>(count) * 1e9 / static_cast<double>(sampleRate)));
}

base::Result<MeasuredClips> measureClips(const std::vector<AudioSegment>& segments) {
  MeasuredClips measured;
  measured.infos.reserve(segments.size());
  audio::PCMAudio buffer;
  for (const AudioSegment& segment : segments) {
    // The loader's error already names the clip and what failed.
    const ClipMeasure clip = TRY(measureClip(segment.Path, buffer));
    measured.peak = std::max(measured.peak, clip.peak);
    // The two zeros are RenderStart and RenderEnd, which stay unset until the clip is placed.
    measured.infos.push_back(SegmentInfo{segment.Path, segment.StartTime, segment.EndTime,
                                         clip.length, 0, 0, segment.Text, segment.Speed});
  }
  return measured;
}

Placement placeClip(const std::vector<SegmentInfo>& infos, size_t j, int64_t lastRenderedEnd,
                    int64_t sampleRate) {
  Placement p;
  p.desiredStart = samples(infos[j].VTTStartTime, sampleRate);
  p.actualStart = p.desiredStart;
  // A clip whose cue falls exactly on the previous end counts as on time. At 44100 Hz, with cues
  // ending at 1.5 s and starting at 2 s and the previous clip ending at sample 97020, the cue's
  // 88200 is late: a fifth of the 500 ms pause is 0.1 s, so the clip starts at 97020 + 4410 =
  // 101430.
  if (p.desiredStart < lastRenderedEnd) {
    // The first clip has no cue before it. Overlapping cues give a negative gap, which adds no
    // delay, so the clip follows directly.
    p.vttGap = j == 0 ? 0ns : infos[j].VTTStartTime - infos[j - 1].VTTEndTime;
    p.delay = p.vttGap > 0ns ? seconds(p.vttGap) / 5.0 : 0;
    p.actualStart =
        lastRenderedEnd + static_cast<int64_t>(p.delay * static_cast<double>(sampleRate));
  }
  return p;
}

base::Result<base::Duration> calculateRequiredPadding(const std::vector<AudioSegment>& segments,
                                                      base::Duration totalDuration,
                                                      int64_t sampleRate) {
  MeasuredClips measured = TRY(measureClips(segments));
  int64_t lastRenderedEnd = 0;
  for (size_t j = 0; j < measured.infos.size(); j++) {
    SegmentInfo& info = measured.infos[j];
    info.RenderStart = placeClip(measured.infos, j, lastRenderedEnd, sampleRate).actualStart;
    info.RenderEnd = info.RenderStart + info.Length;
    lastRenderedEnd = info.RenderEnd;
  }
  const base::Duration requiredDuration =
      samplesToDuration(static_cast<double>(lastRenderedEnd), sampleRate);
  // Clips that end before totalDuration need no extra room and leave just the margin; an end 200
  // ms past it gives about 700 ms.
  return std::max(requiredDuration - totalDuration, base::Duration{0}) + 500ms;
}

base::Result<int64_t> outputSamples(base::Duration totalDuration, base::Duration padding,
                                    int64_t sampleRate) {
  const auto refuse = [&](std::string_view why) {
    return base::fail(fmt::format("{}: the subtitles end at {} and the padding is {}", why,
                                  base::durationText(totalDuration), base::durationText(padding)));
  };
  const auto tooLong = "the output would be longer than a WAV file can hold (4 GiB)";
  const auto negative = "the output length would be negative";
  const auto sum = base::checkedAdd(totalDuration.count(), padding.count());
  // A sum can overflow only when both terms have the same sign, so the sign of the padding tells
  // which limit was passed.
  if (!sum) return refuse(padding.count() < 0 ? negative : tooLong);
  const base::Duration::rep total = *sum;
  // Checked in nanoseconds because a total of -1 ns would truncate to 0 samples and look valid.
  if (total < 0) return refuse(negative);
  // The product is compared before truncation, so even a fraction of a sample over the limit is
  // refused.
  if (seconds(base::Duration(total)) * static_cast<double>(sampleRate) >
      static_cast<double>(audio::kMaxWavSamples)) {
    return refuse(tooLong);
  }
  return samples(base::Duration(total), sampleRate);
}

}  // namespace dubcast
