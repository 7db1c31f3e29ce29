/*
 * Finds the clips that overrun their room and returns the plan with their paths pointing at
 * stretched copies. For each clip, fitByStretching measures it, gets the room from roomSamples and
 * the factor from stretchFactor, then takes the copy from the cache or makes it. stretchDetails
 * goes through the same measuring, room and factor steps without making anything, so the dry run
 * shows the factors a real run arrives at for the same clips.
 */
#include "cmd/dubcast/timeline/fit.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "cmd/dubcast/clips/clip_audio.h"
#include "cmd/dubcast/clips/clip_check.h"
#include "cmd/dubcast/clips/clip_file.h"
#include "cmd/dubcast/script/planning.h"
#include "cmd/dubcast/timeline/stretch.h"
#include "cmd/dubcast/timeline/timeline.h"
#include "internal/audio/wav_file.h"
#include "internal/base/core/paths.h"

namespace dubcast {
namespace {

using base::durationText;

// The stretched copy's name: its source clip and its factor.
std::string stretchedPath(const AudioSegment& segment, const std::string& clipFolder,
                          double factor) {
  // The factor goes into the hash with four decimals, the step stretchFactor rounds to, so one
  // clip stretched by 1.2 and by 1.3 gets two files.
  return base::joinPath(clipFolder,
                        md5Hex(fmt::format("{}stretch{:.4f}", segment.Checksum, factor)) + ".wav");
}

// The source clip without its trailing silence, stretched, as a clip file.
base::Result<void> stretchClip(const std::string& source, double factor, const std::string& path) {
  audio::PCMAudio clip;
  TRY_VOID(audio::loadPCMAudioInto(source, clip));
  // Trimmed before stretching; otherwise the silence would be stretched too and take up part of
  // the room.
  clip = audio::trimEndSilence(std::move(clip));
  const std::vector<double> stretched = stretchSpeech(clip.Data, kClipSampleRate, factor);
  // Written through a temporary name, so that a failed write leaves no partial clip under the
  // cached name for a later run to pick up.
  audio::WavWriter writer = TRY(audio::createWav(path, kClipSampleRate, stretched.size(),
                                                 audio::WavTarget::ThroughTemporary));
  TRY_VOID(audio::appendSamples(writer, stretched));
  return audio::finishWav(writer);
}

base::Duration clipDuration(int64_t samples) { return renderedDuration(samples, kClipSampleRate); }

}  // namespace

// A clip of 10000 samples in a room of 9000 needs 1.1111...; 1.1111 would leave it a fraction of a
// sample too long, so 1.1112 is applied. With a cap of 1.05 the applied factor is 1.05, and
// callers read applied < needed as "still too long".
StretchFactor stretchFactor(int64_t clipSamples, int64_t roomSamples, double maxStretch) {
  // A clip that fills its room exactly keeps both factors at 1, and so does an empty clip in no
  // room.
  if (clipSamples <= roomSamples) return {};
  StretchFactor factor;
  // Without any room no finite factor is enough: infinity makes the cap the applied factor and
  // marks the clip as too long.
  factor.needed = roomSamples > 0
                      ? static_cast<double>(clipSamples) / static_cast<double>(roomSamples)
                      : INFINITY;
  // Rounded up, so that the stretched clip still fits its room.
  factor.applied = std::min(std::ceil(factor.needed * 1e4) / 1e4, maxStretch);
  return factor;
}

// The index serves both lists, so segment i must come from cue i of subs.
int64_t roomSamples(const std::vector<AudioSegment>& segments, size_t i, const Subtitles& subs) {
  const AudioSegment& segment = segments[i];
  base::Duration end = segment.EndTime;
  if (i + 1 < subs.size()) {
    const base::Duration pause = subs[i + 1].StartTime - segment.EndTime;
    // A cue from 1 s to 3 s with the next at 4 s gets room up to 3.8 s. The last cue, and one that
    // the next touches or overlaps, has only its own length.
    if (pause > base::Duration{0}) end += pause - pause / 5;
  }
  return samples(end, kClipSampleRate) - samples(segment.StartTime, kClipSampleRate);
}

base::Result<std::vector<AudioSegment>> fitByStretching(const std::vector<AudioSegment>& segments,
                                                        const Subtitles& subs,
                                                        const FitOptions& fit,
                                                        const std::string& clipFolder,
                                                        Report& report, FitSummary& summary) {
  // Starts the counts afresh, whatever the caller's summary held. On an error it keeps the counts
  // reached so far.
  summary = FitSummary{.clips = segments.size()};
  // Only the paths are replaced below; times, texts and checksums stay those of the source clips.
  std::vector<AudioSegment> fitted = segments;
  audio::PCMAudio buffer;
  for (size_t i = 0; i < segments.size(); i++) {
    const AudioSegment& segment = segments[i];
    const size_t k = i + 1;
    const int64_t length = TRY(measureClip(segment.Path, buffer)).length;
    const int64_t room = roomSamples(segments, i, subs);
    const StretchFactor factor = stretchFactor(length, room, fit.MaxStretch);
    const bool tooLong = factor.applied < factor.needed;
    // Counted before the skip below: with a cap of 1 a long clip is left unstretched but is still
    // too long.
    if (tooLong) summary.tooLong++;
    if (factor.applied <= 1) continue;

    const std::string path = stretchedPath(segment, clipFolder, factor.applied);
    const std::string capped =
        tooLong ? fmt::format(", the most --max-stretch allows (it needs {:.2f}x)", factor.needed)
                : "";
    if (TRY(takeLocalClip(path, report))) {
      report.note("Using cached stretch of segment {}/{} by {:.2f}x{}: {}", k, segments.size(),
                  factor.applied, capped, path);
    } else {
      report.note("Stretching segment {}/{} by {:.2f}x to fit {} ({} long){}: {}", k,
                  segments.size(), factor.applied, durationText(clipDuration(room)),
                  durationText(clipDuration(length)), capped, path);
      if (auto made = stretchClip(segment.Path, factor.applied, path); !made) {
        return base::wrap(fmt::format("failed to stretch segment {}", k), made.error());
      }
    }
    // Reached for cached and new copies alike, so the summary counts both as stretched.
    fitted[i].Path = path;
    summary.stretched++;
    summary.largest = std::max(summary.largest, factor.applied);
  }
  return fitted;
}

std::string summaryLine(const FitSummary& summary) {
  // Left out when nothing was stretched, as the largest factor is then only its starting value of
  // 1.
  const std::string largest =
      summary.stretched > 0 ? fmt::format(" (at most {:.2f}x)", summary.largest) : "";
  return fmt::format("Stretched {} of {} clips{}; {} still too long and pushed back",
                     summary.stretched, summary.clips, largest, summary.tooLong);
}

base::Result<std::vector<size_t>> clipsLongerThanCues(const std::vector<AudioSegment>& segments) {
  std::vector<size_t> overruns;
  audio::PCMAudio buffer;
  for (size_t i = 0; i < segments.size(); i++) {
    const int64_t length = TRY(measureClip(segments[i].Path, buffer)).length;
    // Measured against the cue alone, without the pause that roomSamples adds. A clip exactly as
    // long as its cue does not count.
    if (clipDuration(length) > segments[i].EndTime - segments[i].StartTime) overruns.push_back(i);
  }
  return overruns;
}

std::vector<std::string> stretchDetails(const std::vector<AudioSegment>& segments,
                                        const Subtitles& subs, const FitOptions& fit) {
  std::vector<std::string> details;
  audio::PCMAudio buffer;
  for (size_t i = 0; i < segments.size(); i++) {
    const int64_t room = roomSamples(segments, i, subs);
    // A clip that cannot be measured gets a line of its own instead of ending the loop, so the
    // result keeps one entry per segment, in order.
    const auto clip = measureClip(segments[i].Path, buffer);
    if (!clip) {
      details.push_back(fmt::format("  Stretch: not known until the clip is made (room {})\n",
                                    durationText(clipDuration(room))));
      continue;
    }
    const StretchFactor factor = stretchFactor(clip->length, room, fit.MaxStretch);
    const std::string sizes =
        fmt::format("clip {}, room {}", durationText(clipDuration(clip->length)),
                    durationText(clipDuration(room)));
    if (factor.applied <= 1) {
      details.push_back("  Stretch: none (" + sizes + ")\n");
    } else if (factor.applied < factor.needed) {
      details.push_back(fmt::format("  Stretch: {:.2f}x, capped (needs {:.2f}x; {})\n",
                                    factor.applied, factor.needed, sizes));
    } else {
      details.push_back(fmt::format("  Stretch: {:.2f}x ({})\n", factor.applied, sizes));
    }
  }
  return details;
}

}  // namespace dubcast
