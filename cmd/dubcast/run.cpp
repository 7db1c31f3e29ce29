#include "cmd/dubcast/run.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "cmd/dubcast/clips/cache_folder.h"
#include "cmd/dubcast/delivery/output_check.h"
#include "cmd/dubcast/delivery/output_target.h"
#include "cmd/dubcast/environment.h"
#include "cmd/dubcast/remote_paths.h"
#include "cmd/dubcast/render.h"
#include "cmd/dubcast/report.h"
#include "cmd/dubcast/script/planning.h"
#include "cmd/dubcast/speech/espeak_voice.h"
#include "cmd/dubcast/speech/output_format.h"
#include "cmd/dubcast/speech/voice_map.h"
#include "cmd/dubcast/speech/voices.h"
#include "cmd/dubcast/timeline/fit.h"
#include "internal/base/cli/program.h"
#include "internal/base/core/text.h"
#include "internal/base/platform/files.h"

namespace dubcast {
namespace {

// The service's own clients take the key from this variable first. A key
// that cannot be found says where it was looked for, and what needs none.
base::Result<std::string> readAPIKey(const std::string& keyFile) {
  if (std::string key = environmentValue("ELEVENLABS_API_KEY"); !key.empty()) return key;
  auto content = base::readBoundedFile(keyFile, base::kMaxKeyFileSize);
  if (!content) {
    return base::fail("failed to read API key file: " + content.error().message +
                      "; the key is looked for in ELEVENLABS_API_KEY, then in the key file " +
                      keyFile +
                      " (--key-file), and an offline voice (--voice espeak:<voice>) "
                      "needs none");
  }
  return std::string(base::trimSpace(*content));
}

// A single text is one cue, padded to fit (padsToFit).
base::Result<Subtitles> readInput(const ScriptOptions& script) {
  if (!script.SayText.empty()) return buildSingleSegmentSubtitles(script.SayText);
  if (script.TextFile.empty()) {
    auto subs = readSubtitleFile(script.VTTFile);
    if (!subs) return base::wrap("failed to open VTT file", subs.error());
    // Nothing to dub is a mistake, not a silent output.
    if (subs->empty()) return base::fail("no cues found in " + script.VTTFile);
    return subs;
  }
  auto content = base::readBoundedFile(script.TextFile, base::kMaxSettingsFileSize);
  if (!content) return base::wrap("failed to read text file", content.error());
  return buildSingleSegmentSubtitles(std::string(base::trimSpace(*content)));
}

// The first segment spoken by a service voice, or plan.end().
std::vector<AudioSegment>::const_iterator firstServiceSegment(const std::vector<AudioSegment>& plan,
                                                              const SpeechOptions& speech) {
  return std::ranges::find_if(
      plan, [&](const AudioSegment& segment) { return !isEspeakVoice(voiceOf(segment, speech)); });
}

// The service answers a speed outside its range with an error for every
// clip; an espeak voice takes any speed above 0. serviceVoice names the
// first service voice of the run, empty when it has none.
base::Result<void> checkSpeed(double speed, const std::string& serviceVoice) {
  if (!(speed > 0) || !std::isfinite(speed)) {
    return base::invalidValue(base::DashStyle::Long, "speed", base::floatText(speed),
                              "use a number above 0");
  }
  if (serviceVoice.empty() || (speed >= kSlowestServiceSpeed && speed <= kFastestServiceSpeed)) {
    return {};
  }
  return base::invalidValue(
      base::DashStyle::Long, "speed", base::floatText(speed),
      fmt::format(
          "the service voice {} speaks at {} to {} (an espeak voice takes any speed above 0)",
          serviceVoice, base::floatText(kSlowestServiceSpeed),
          base::floatText(kFastestServiceSpeed)));
}

// With voices per speaker, the key is read only when a segment is spoken by
// a service voice; the error names the first such segment.
base::Result<std::string> keyForPlan(const std::vector<AudioSegment>& plan,
                                     const SpeechOptions& speech) {
  const auto spoken = firstServiceSegment(plan, speech);
  if (spoken == plan.end()) return "";
  auto key = readAPIKey(speech.APIKeyFile);
  if (key) return key;
  const size_t k = static_cast<size_t>(spoken - plan.begin()) + 1;
  return base::wrap(fmt::format("the service voice {} of segment {} needs an API key",
                                voiceLabel(*spoken, speech), k),
                    key.error());
}

// What the new options add to each segment of the dry-run report: its
// speaker and voice when speakers are mapped, its stretch when clips are
// fitted by stretching.
std::vector<std::string> dryRunDetails(const std::vector<AudioSegment>& plan, const Subtitles& subs,
                                       const Config& config) {
  const bool mapped = mapsSpeakers(config.speech);
  const bool stretching = config.fit.Fit == Fit::Stretch;
  if (!mapped && !stretching) return {};
  std::vector<std::string> details(plan.size());
  if (stretching) details = stretchDetails(plan, subs, config.fit);
  for (size_t i = 0; mapped && i < plan.size(); i++) {
    std::string lines;
    if (!plan[i].Speaker.empty()) lines += "  Speaker: " + plan[i].Speaker + '\n';
    lines += "  Voice: " + voiceOf(plan[i], config.speech) + '\n';
    details[i].insert(0, lines);
  }
  return details;
}

}  // namespace

base::Result<void> run(Config config, std::ostream& out, std::ostream& err,
                       std::ostream* progressBar) {
  // A format that cannot become a clip, a voice that does not exist, a voice
  // map with a mistake, or an output that cannot be written is refused
  // before anything is made or sent.
  const SpeechOptions& speech = config.speech;
  TRY_VOID(parseOutputFormat(speech.OutputFormat));
  if (auto voice = checkVoice(speech.DefaultVoice); !voice) {
    return base::wrap("invalid --voice", voice.error());
  }
  ClipOptions& clips = config.clips;
  const base::Retrying retrying{{.attempts = static_cast<int>(clips.Retries)},
                                base::reportLinesTo(err)};
  // Files kept in a bucket are fetched into the clip folder before the
  // first is read, and the output stored from there once it is made.
  s3::RemoteFiles remote(clips.TempDir, retrying);
  std::string outputUrl;
  if (namesObjects(config)) {
    TRY_VOID(prepareCacheFolder(clips.TempDir));
    outputUrl = TRY(fetchObjects(config, remote));
  }
  const bool mapped = mapsSpeakers(speech);
  const VoiceMap voices = mapped ? TRY(loadVoiceMap(speech)) : VoiceMap{};
  // With speakers mapped, the voices in use are known once the plan is.
  if (!mapped) {
    TRY_VOID(
        checkSpeed(speech.Speed, isEspeakVoice(speech.DefaultVoice) ? "" : speech.DefaultVoice));
  }
  if (!config.DryRun) {
    const DeliveryOptions& delivery = config.delivery;
    const OutputTarget target = TRY(outputTarget(delivery.OutputFile, !delivery.VideoFile.empty()));
    TRY_VOID(checkOutputWritable(target.path));
  }
  if (clips.S3Bucket.empty()) clips.S3Bucket = environmentValue("DUBCAST_S3_BUCKET");
  TRY_VOID(prepareCacheFolder(clips.TempDir));
  Report report(out, config.Quiet ? Verbosity::Quiet : Verbosity::Progress);
  // An offline voice needs no key, and a dry run sends nothing.
  const bool needsKey = !config.DryRun;
  std::string apiKey;
  if (needsKey && !mapped && !isEspeakVoice(speech.DefaultVoice)) {
    apiKey = TRY(readAPIKey(speech.APIKeyFile));
  }
  const Subtitles subs = TRY(readInput(config.script));
  std::vector<AudioSegment> plan = planSegments(subs, config.script, speech, clips.TempDir, voices);
  if (mapped) {
    const auto spoken = firstServiceSegment(plan, speech);
    TRY_VOID(checkSpeed(speech.Speed, spoken == plan.end() ? "" : voiceLabel(*spoken, speech)));
    warnAboutAbsentSpeakers(voices, subs, report);
    if (needsKey) apiKey = TRY(keyForPlan(plan, speech));
  }
  if (config.DryRun) {
    printSegmentInfo(plan, report, dryRunDetails(plan, subs, config));
    report.result("Dry run completed. No audio files were generated or processed.\n");
    report.flush();
    // The listing is the whole result of a dry run: losing it is a failure.
    if (!report.intact()) {
      return base::fail("failed to write the dry-run listing to standard output");
    }
    return {};
  }
  base::InFlightLimit inFlight(static_cast<int>(clips.Jobs));
  const ServiceCalls calls{retrying, &inFlight};
  RunSummary summary = TRY(processSegments(plan, config, apiKey, subs, report, calls, progressBar));
  if (!outputUrl.empty()) {
    report.note("Storing the output as {}...", outputUrl);
    report.flush();
    TRY_VOID(remote.store());
    summary.output = outputUrl;
  }
  report.result(runSummaryLine(summary) + '\n');
  report.flush();
  return {};
}

}  // namespace dubcast
