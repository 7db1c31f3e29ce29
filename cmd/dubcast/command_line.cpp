#include "cmd/dubcast/command_line.h"

#include <cmath>
#include <utility>

#include "cmd/dubcast/clips/cache_folder.h"
#include "cmd/dubcast/delivery/delivery.h"
#include "cmd/dubcast/environment.h"
#include "cmd/dubcast/repeated_flag.h"
#include "cmd/dubcast/run.h"
#include "cmd/dubcast/timeline/stretch.h"
#include "internal/base/core/paths.h"
#include "internal/base/core/text.h"
#include "internal/base/platform/folders.h"

namespace dubcast {
namespace {

// The key file is a dot-file named after the service's domain, in the home
// folder, or in the current folder when there is no home folder.
std::string defaultKeyFile() { return base::joinPath(base::homeFolder(), ".elevenlabs.io"); }

std::string defaultVoice() {
  const std::string voice = environmentValue("DUBCAST_DEFAULT_VOICE");
  return voice.empty() ? "Cobalt" : voice;
}

// speakerVoice receives the last --speaker-voice; allValues reads them all.
// loudness receives --loudness, which counts only when given.
base::OptionTable declareOptions(Config& c, std::string& speakerVoice, double& loudness) {
  base::OptionTable options;
  base::addString(options, {"vtt", 'v'}, &c.VTTFile, "", "VTT file to process");
  base::addString(options, "say", &c.SayText, "", "Text to speak instead of providing a VTT file");
  base::addString(options, "text", &c.TextFile, "",
                  "Plain text file to speak instead of providing a VTT file");
  base::addString(options, {"voice", 'd'}, &c.DefaultVoice, defaultVoice(),
                  "Voice name (Amber, Basil, Cobalt, Juniper), ElevenLabs voice ID, or "
                  "espeak:<voice> for an offline voice (env: DUBCAST_DEFAULT_VOICE)");
  base::addString(options, {"key-file", 'k'}, &c.APIKeyFile, defaultKeyFile(),
                  "File containing ElevenLabs API key");
  base::addString(options, {"temp-dir", 't'}, &c.TempDir, defaultTempDir(),
                  "Temporary directory for audio segments");
  base::addInt(options, {"limit", 'l'}, &c.Limit, 0,
               "Limit number of segments to process (0 for unlimited)");
  base::addDuration(options, {"padding", 'p'}, &c.Padding, base::Duration{0},
                    "Extra padding to add to the end of the output audio (e.g. '5s', '1m')");
  base::addBool(options, {"autopad", 'a'}, &c.AutoPad, false,
                "Automatically calculate and add sufficient padding to fit all audio segments");
  base::addBool(options, "autospeed", &c.AutoSpeed, false,
                "Automatically speed up segments that are too long");
  base::addFloat(options, {"speed", 'S'}, &c.Speed, 1,
                 "Default speed for all segments (range: 0.7-1.2)");
  base::addString(options, {"output", 'o'}, &c.OutputFile, "output.wav", "Output audio file");
  base::addBool(options, {"dry-run", 'n'}, &c.DryRun, false,
                "Display segments information without processing");
  base::addString(
      options, {"s3-bucket", 's'}, &c.S3Bucket, "",
      "S3 bucket for caching audio segments (defaults to DUBCAST_S3_BUCKET env var) [untested]");
  base::addString(options, {"format", 'f'}, &c.OutputFormat, "pcm_44100",
                  "Output format for ElevenLabs API (pcm_44100 is the only one that has been "
                  "tested)");
  base::addString(options, "voice-map", &c.VoiceMapFile, "",
                  "File of lines \"Speaker = Voice\" choosing the voice of each speaker "
                  "named in the VTT file (a voice name, voice ID or espeak:<voice>)");
  base::addString(options, "speaker-voice", &speakerVoice, "",
                  "Voice of one speaker, as Speaker=Voice (repeatable; overrides --voice-map)");
  base::addString(options, "fit", &c.Fit, c.Fit,
                  "What to do with a clip longer than its cue: push (later clips wait) or "
                  "stretch (speed it up, keeping its pitch, up to --max-stretch)");
  base::addFloat(options, "max-stretch", &c.MaxStretch, c.MaxStretch,
                 "Largest speed-up of a clip by --fit stretch");
  base::addBool(options, {"quiet", 'q'}, &c.Quiet, false,
                "Print only warnings, errors and a closing summary line");
  base::addString(options, "video", &c.VideoFile, "",
                  "Video to dub: the output (.mp4 or .mkv) is this video with the dub as its "
                  "first audio track");
  base::addBool(options, "keep-original", &c.KeepOriginal, false,
                "Keep the video's own audio as a second track");
  base::addString(options, "dub-language", &c.DubLanguage, "",
                  "Language of the dub track, as an ISO 639-2 code (e.g. eng)");
  base::addString(options, "original-language", &c.OriginalLanguage, "",
                  "Language of the original track, as an ISO 639-2 code (e.g. deu)");
  base::addString(options, "background", &c.Background, "",
                  "Audio file, or \"video\" for the video's own sound, mixed under the dub");
  base::addFloat(options, "background-volume", &c.BackgroundVolume, c.BackgroundVolume,
                 "Level of the background in dB");
  base::addFloat(options, "duck", &c.Duck, c.Duck,
                 "How many dB the background is lowered while the dub speaks");
  base::addFloat(options, "loudness", &loudness, 0,
                 "Bring the output to this loudness in LUFS (e.g. -16 online, -23 broadcast), "
                 "its true peak at most -1 dBTP");
  base::addInt(options, "jobs", &c.Jobs, c.Jobs,
               "Number of clips synthesised, downloaded or uploaded at once");
  base::addInt(options, "retries", &c.Retries, c.Retries,
               "Attempts per request to the speech service or S3 when it fails in passing (1 "
               "for no retry)");
  base::markRequired(options, "output");
  return options;
}

// The background's level and duck mean nothing without a background.
base::Result<void> checkBackgroundOptions(const base::OptionTable& options, const Config& config) {
  for (const char* option : {"background-volume", "duck"}) {
    if (base::isGiven(options, option) && config.Background.empty()) {
      return base::fail(std::string("--") + option + " needs --background");
    }
  }
  return {};
}

}  // namespace

base::Result<void> validateInput(const Config& config) {
  const int given = !config.VTTFile.empty() + !config.SayText.empty() + !config.TextFile.empty();
  if (given == 0) return base::fail("one of --vtt, --say, or --text must be provided");
  if (given > 1) return base::fail("only one of --vtt, --say, or --text may be provided");
  return {};
}

base::Result<void> validateFit(const Config& config) {
  if (config.Fit != "push" && config.Fit != "stretch") {
    return base::invalidValue(base::DashStyle::Long, "fit", base::quote(config.Fit),
                              "use push or stretch");
  }
  if (config.Fit == "stretch" && !canStretch()) {
    return base::fail("--fit stretch is not available: this dubcast was built without Rubber Band");
  }
  // Speech sped up more than four times is no longer understood.
  if (!(config.MaxStretch >= 1 && config.MaxStretch <= 4)) {
    return base::invalidValue(base::DashStyle::Long, "max-stretch",
                              base::floatText(config.MaxStretch), "use a number from 1 to 4");
  }
  return {};
}

base::Result<void> validateServiceSettings(const Config& config) {
  for (const auto& [name, value] : {std::pair{"jobs", config.Jobs}, {"retries", config.Retries}}) {
    if (value < 1) {
      return base::invalidValue(base::DashStyle::Long, name, std::to_string(value),
                                "use 1 or more");
    }
  }
  return {};
}

int runCommandLine(const base::CommandLine& line) {
  Config config;
  std::string speakerVoice;
  double loudness = 0;
  base::ProgramSpec spec{.name = "dubcast",
                         .style = base::DashStyle::Long,
                         .description = "Convert VTT subtitles to speech using ElevenLabs",
                         .options = declareOptions(config, speakerVoice, loudness)};
  spec.run = [&]() -> base::Result<int> {
    TRY_VOID(validateInput(config));
    TRY_VOID(validateFit(config));
    if (base::isGiven(spec.options, "loudness")) config.Loudness = loudness;
    TRY_VOID(checkBackgroundOptions(spec.options, config));
    TRY_VOID(validateDelivery(config));
    TRY_VOID(validateServiceSettings(config));
    config.SpeakerVoices = allValues(spec.options, line.args, "speaker-voice");
    TRY_VOID(
        run(config, line.out, line.err, line.errIsTerminal && !config.Quiet ? &line.err : nullptr));
    return 0;
  };
  return base::runProgram(spec, line);
}

}  // namespace dubcast
