#include "cmd/dubcast/render.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <ostream>
#include <variant>

#include "cmd/dubcast/clips/clip_cache.h"
#include "cmd/dubcast/delivery/delivery.h"
#include "cmd/dubcast/script/planning.h"
#include "cmd/dubcast/speech/espeak_voice.h"
#include "cmd/dubcast/speech/voice_map.h"
#include "cmd/dubcast/speech/voices.h"
#include "cmd/dubcast/timeline/fit.h"
#include "cmd/dubcast/timeline/mixer.h"
#include "cmd/dubcast/timeline/timeline.h"
#include "internal/base/cli/progress_bar.h"
#include "internal/base/core/ordered_jobs.h"
#include "internal/base/platform/files.h"

namespace dubcast {
namespace {

constexpr int64_t kSampleRate = 44100;
constexpr double kSpeedStep = 0.1;
constexpr double kSpeedCeiling = 1.2;

// The timeline reaches the latest end of the planned cues: with --limit the
// output ends after the last cue kept, not after the whole file.
base::Duration timelineEnd(const Subtitles& subs, size_t planned) {
  base::Duration end{0};
  for (size_t i = 0; i < planned && i < subs.size(); i++) end = std::max(end, subs[i].EndTime);
  return end;
}

// Raises segment k's speed one step and names its clip anew. False when
// the speed cannot go higher (at the ceiling; a speed that is not a number
// is refused before the run).
bool raiseSpeed(std::vector<AudioSegment>& segments, size_t k, const Config& config,
                Report& report) {
  AudioSegment& segment = segments[k];
  const double speed = std::min(segment.Speed + kSpeedStep, kSpeedCeiling);
  if (speed == segment.Speed) return false;
  report.note("Segment {} needs to be regenerated with speed {:.1f}", k + 1, speed);
  segment.Speed = speed;
  const std::string& prevText = k > 0 ? segments[k - 1].Text : "";
  const std::string& nextText = k + 1 < segments.size() ? segments[k + 1].Text : "";
  const SpeechOptions& speech = config.speech;
  segment.Checksum =
      calculateChecksum(segment.Text, prevText, nextText, getVoiceID(voiceOf(segment, speech)),
                        speed, speech.OutputFormat);
  segment.Path = clipPath(config.clips.TempDir, speech.OutputFormat, segment.Checksum);
  return true;
}

// With stretching, automatic speed regenerates before anything is
// stretched: the first clip longer than its cue whose speed can still go up
// is made again. False when there is none; the rest is left to stretching.
base::Result<bool> regenerateFirstOverrun(std::vector<AudioSegment>& segments, const Config& config,
                                          const std::string& apiKey, Report& report,
                                          const ServiceCalls& calls, ClipOrigins& origins) {
  auto overruns = clipsLongerThanCues(segments);
  if (!overruns) return base::wrap("failed to mix audio", overruns.error());
  for (const size_t k : *overruns) {
    if (raiseSpeed(segments, k, config, report)) {
      noteClip(
          origins, k, segments[k].Path,
          TRY(processSegment(segments, k, config.speech, config.clips, apiKey, report, calls)));
      return true;
    }
  }
  return false;
}

// Which segments share a clip (the same text, context, voice and speed):
// for each, the segment before it with the same path, if any. The later one
// waits for it and finds the clip in the cache, as in a run of one job.
class SharedClips {
 public:
  explicit SharedClips(const std::vector<AudioSegment>& segments)
      : before_(segments.size(), kNone), done_(segments.size(), false) {
    std::map<std::string, size_t> last;
    for (size_t i = 0; i < segments.size(); i++) {
      const auto [at, added] = last.try_emplace(segments[i].Path, i);
      if (!added) before_[i] = std::exchange(at->second, i);
    }
  }

  void waitForEarlier(size_t i) {
    if (before_[i] == kNone) return;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done_[before_[i]]; });
  }

  void markDone(size_t i) {
    {
      const std::lock_guard lock(mutex_);
      done_[i] = true;
    }
    changed_.notify_all();
  }

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  std::vector<size_t> before_;
  std::vector<bool> done_;
  std::mutex mutex_;
  std::condition_variable changed_;
};

// How many clips are made at once. The offline voice speaks each clip in a
// fresh copy of this process (its engine keeps global state), and a copy
// made while other threads run can inherit a lock one of them held and
// never finish: a plan with an offline voice is made one clip at a time.
int jobsFor(const std::vector<AudioSegment>& segments, const Config& config) {
  const bool offline = std::ranges::any_of(segments, [&](const AudioSegment& segment) {
    return isEspeakVoice(voiceOf(segment, config.speech));
  });
  return offline ? 1 : static_cast<int>(config.clips.Jobs);
}

// Every segment's clip, up to Jobs made at once, each noted in origins; the
// lines and the failure reported are those of making them one after
// another. A bar over the clips goes to progressBar when not null.
base::Result<void> makeClips(const std::vector<AudioSegment>& segments, const Config& config,
                             const std::string& apiKey, const Report& report,
                             const ServiceCalls& calls, ClipOrigins& origins,
                             std::ostream* progressBar) {
  std::ostream& out = report.lines();
  base::ProgressBar bar =
      base::startProgress(progressBar, "clips", static_cast<int64_t>(segments.size()));
  bar.before = &out;
  base::LinesBesideProgress besideBar(out, bar);
  std::ostream barLines(&besideBar);
  SharedClips shared(segments);
  std::vector<ClipSource> sources(segments.size());
  base::updateProgress(bar, 0);
  auto made = base::runOrdered(
      segments.size(), jobsFor(segments, config),
      [&](size_t i, std::ostream& lines) -> base::Result<void> {
        shared.waitForEarlier(i);
        Report clipReport = report.to(lines);
        auto source =
            processSegment(segments, i, config.speech, config.clips, apiKey, clipReport, calls);
        shared.markDone(i);
        if (!source) return std::unexpected(source.error());
        sources[i] = *source;
        return {};
      },
      progressBar != nullptr ? barLines : out,
      [&](size_t shown) { base::updateProgress(bar, static_cast<int64_t>(shown)); });
  base::clearProgress(bar);
  TRY_VOID(made);
  for (size_t i = 0; i < segments.size(); i++) noteClip(origins, i, segments[i].Path, sources[i]);
  return {};
}

// What can be found wrong with the output's length is found before the
// first request: an output longer than a WAV file can hold (with automatic
// padding the output is at least the timeline plus its margin). Whether it
// can be written is checked before the run reads its key.
base::Result<void> checkBeforeSynthesis(const ScriptOptions& script, base::Duration totalDuration) {
  const base::Duration padding = padsToFit(script) ? kPaddingMargin : script.Padding;
  TRY_VOID(outputSamples(totalDuration, padding, kSampleRate));
  return {};
}

}  // namespace

base::Result<RunSummary> processSegments(std::vector<AudioSegment>& segments, const Config& config,
                                         const std::string& apiKey, const Subtitles& subs,
                                         Report& report, const ServiceCalls& calls,
                                         std::ostream* progressBar) {
  const base::Duration totalDuration = timelineEnd(subs, segments.size());
  const ScriptOptions& script = config.script;
  const bool autoSpeed = config.speech.AutoSpeed;
  Delivery delivery = TRY(prepareDelivery(config.delivery, config.clips.TempDir, kSampleRate));
  TRY_VOID(checkBeforeSynthesis(script, totalDuration));
  const bool stretching = config.fit.Fit == Fit::Stretch;
  ClipOrigins origins;
  for (;;) {
    TRY_VOID(makeClips(segments, config, apiKey, report, calls, origins, progressBar));
    if (stretching && autoSpeed) {
      if (TRY(regenerateFirstOverrun(segments, config, apiKey, report, calls, origins))) continue;
    }
    FitSummary fit;
    std::vector<AudioSegment> stretched;
    if (stretching) {
      stretched =
          TRY(fitByStretching(segments, subs, config.fit, config.clips.TempDir, report, fit));
    }
    const std::vector<AudioSegment>& placed = stretching ? stretched : segments;
    base::Duration padding = script.Padding;
    if (padsToFit(script)) {
      report.note("Calculating required padding automatically...");
      auto required = calculateRequiredPadding(placed, totalDuration, kSampleRate);
      if (!required) return base::wrap("failed to calculate required padding", required.error());
      padding = *required;
      report.note("Using automatically calculated padding of {}", base::durationText(padding));
    }
    report.note("Mixing audio segments...");
    // Stretching follows regeneration: no clip is made faster after it.
    auto mixed =
        mixAudio(placed, totalDuration, kSampleRate, padding, autoSpeed && !stretching, report);
    if (!mixed) return base::wrap("failed to mix audio", mixed.error());
    if (const auto* overrun = std::get_if<ClipOverrun>(&*mixed)) {
      if (!raiseSpeed(segments, overrun->segment, config, report)) {
        return base::fail("failed to mix audio: " + overrunText(*overrun));
      }
      const size_t k = overrun->segment;
      noteClip(
          origins, k, segments[k].Path,
          TRY(processSegment(segments, k, config.speech, config.clips, apiKey, report, calls)));
      continue;
    }
    const Mix& mix = std::get<Mix>(*mixed);
    TRY_VOID(deliverMix(mix, delivery, config.delivery, report));
    if (stretching) report.note("{}", summaryLine(fit));
    report.flush();
    return summarise(mix, origins, delivery.target.path);
  }
}

}  // namespace dubcast
