/*
 * Lays the clips on a timeline counted in samples, then writes that timeline as a WAV file.
 * mixAudio measures all clips before placing the first, because the divisor depends on the
 * loudest; each placement then depends on where the clip before ended. writeMix relies on the
 * order and bounds set there and reads the clips again from their files, which must still exist by
 * then.
 */
#include "cmd/dubcast/timeline/mixer.h"

#include <fmt/format.h>

#include "cmd/dubcast/clips/clip_file.h"
#include "internal/audio/wav_file.h"

namespace dubcast {
namespace {

using namespace std::chrono_literals;
using base::durationText;

// The fit test: a clip must end within the output.
base::Result<void> checkFit(int k, int64_t actualStart, int64_t length, int64_t totalSamples,
                            int64_t sampleRate, base::Duration padding) {
  // The first condition matters for an empty clip starting right at the output's end, which the
  // second alone would accept. A clip that ends exactly there fits.
  if (actualStart < totalSamples && actualStart + length <= totalSamples) return {};
  // The overrun plus half a second of margin: one sample too many at 44100 Hz asks for
  // 500.022675ms.
  const base::Duration needed =
      samplesToDuration(static_cast<double>(actualStart + length - totalSamples), sampleRate) +
      500ms;
  const char* problem = actualStart >= totalSamples
                            ? "would exceed output duration (even with current padding)"
                            : "exceeds output duration while mixing";
  return base::fail(fmt::format(
      "segment {} {}. You need approximately {} of additional padding. Current padding: {}, "
      "Total needed: {}",
      k, problem, durationText(needed), durationText(padding), durationText(padding + needed)));
}

}  // namespace

std::string overrunText(const ClipOverrun& overrun) {
  return fmt::format(
      "segment {} duration {} exceeds required duration {}; needs to be regenerated with "
      "autospeed",
      overrun.segment + 1, durationText(overrun.actual), durationText(overrun.required));
}

base::Result<std::variant<Mix, ClipOverrun>> mixAudio(const std::vector<AudioSegment>& segments,
                                                      base::Duration totalDuration,
                                                      int64_t sampleRate, base::Duration padding,
                                                      bool autoSpeed, Report& report) {
  Mix mix;
  mix.sampleRate = sampleRate;
  // The length comes first, so an impossible one is refused before any clip is read.
  mix.totalSamples = TRY(outputSamples(totalDuration, padding, sampleRate));
  MeasuredClips measured = TRY(measureClips(segments));
  mix.segments = std::move(measured.infos);
  // The clips never overlap, so the loudest clip's peak is also the mix's. Quieter mixes keep
  // their level, as the divisor stays 1.
  if (measured.peak > 1.0) mix.divisor = measured.peak;

  int64_t lastRenderedEnd = 0;
  for (size_t j = 0; j < mix.segments.size(); j++) {
    SegmentInfo& info = mix.segments[j];
    const int k = static_cast<int>(j + 1);
    // Passing the previous clip's end carries lateness along, from clip to clip, until a pause is
    // long enough to absorb it.
    const Placement p = placeClip(mix.segments, j, lastRenderedEnd, sampleRate);
    if (p.vttGap > 0ns) {
      // The delay is in seconds, hence the factor to nanoseconds; a pause of 1.5 s is reported as
      // shortened to 300ms.
      report.note("We're running late, so let's put a gap of {} instead of {}",
                  durationText(base::Duration(static_cast<int64_t>(1e9 * p.delay))),
                  durationText(p.vttGap));
    }
    // Checked before the position is stored, so every clip in a returned mix lies within the
    // output; the unsigned silence lengths in writeMix depend on it.
    TRY_VOID(checkFit(k, p.actualStart, info.Length, mix.totalSamples, sampleRate, padding));
    info.RenderStart = p.actualStart;
    info.RenderEnd = p.actualStart + info.Length;
    lastRenderedEnd = info.RenderEnd;
    report.note("Segment {} (text = {}) was supposed to start at {}/{}-{}.", k, info.Text,
                p.desiredStart, durationText(info.VTTStartTime), durationText(info.VTTEndTime));
    if (p.actualStart != p.desiredStart) {
      report.note("Segment {} delayed by {} to avoid collision", k,
                  durationText(samplesToDuration(
                      static_cast<double>(p.actualStart - p.desiredStart), sampleRate)));
    }
    const base::Duration actualDuration =
        renderedDuration(info.RenderEnd - info.RenderStart, sampleRate);
    const base::Duration requiredDuration = info.VTTEndTime - info.VTTStartTime;
    report.note("So it actually went from  {} - {} ({}) instead of ({})", info.RenderStart,
                info.RenderEnd, durationText(actualDuration), durationText(requiredDuration));
    // Tested after the notes above, so the clip that stops the mix has its own position reported.
    // A clip exactly as long as its cue passes, and clips after the first overrun are not placed.
    if (autoSpeed && actualDuration > requiredDuration) {
      return ClipOverrun{j, actualDuration, requiredDuration};
    }
  }
  return mix;
}

base::Result<void> writeMix(const Mix& mix, const std::string& outputPath) {
  audio::WavWriter writer = TRY(audio::createWav(outputPath, mix.sampleRate, mix.totalSamples,
                                                 audio::WavTarget::ThroughTemporary));
  audio::PCMAudio buffer;
  int64_t written = 0;
  for (const SegmentInfo& info : mix.segments) {
    // Never negative, as each clip starts at or after the end of the one before: with clip 1
    // ending at 132300 and clip 2 starting at 145530, 13230 zeros go between.
    TRY_VOID(audio::appendSilence(writer, static_cast<uint64_t>(info.RenderStart - written)));
    TRY_VOID(appendClip(writer, info.Path, info.Length, mix.divisor, buffer));
    written = info.RenderEnd;
  }
  // Fills up to the length announced to createWav; with no clips this is the whole output.
  TRY_VOID(audio::appendSilence(writer, static_cast<uint64_t>(mix.totalSamples - written)));
  return audio::finishWav(writer);
}

}  // namespace dubcast
