#include "cmd/dubcast/command_line.h"

#include <algorithm>
#include <string_view>

#include "cmd/dubcast/clips/cache_folder.h"
#include "cmd/dubcast/environment.h"
#include "cmd/dubcast/repeated_flag.h"
#include "cmd/dubcast/run.h"
#include "internal/base/cli/long_flags.h"
#include "internal/base/cli/version.h"
#include "internal/base/core/paths.h"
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

// Options as the command line gives them, before they are parsed into the
// configuration.
struct OptionsAsGiven {
  std::string speakerVoice;  // the last --speaker-voice; allValues reads them all
  double loudness = 0;       // --loudness, which counts only when given
  std::string fit = "push";
  std::string background;
};

base::Command declareOptions(Config& c, OptionsAsGiven& asGiven) {
  base::Command command{"dubcast", "Convert VTT subtitles to speech using ElevenLabs", {}};
  base::addStringFlag(command, "vtt", 'v', &c.script.VTTFile, "", "VTT file to process");
  base::addStringFlag(command, "say", 0, &c.script.SayText, "",
                      "Text to speak instead of providing a VTT file");
  base::addStringFlag(command, "text", 0, &c.script.TextFile, "",
                      "Plain text file to speak instead of providing a VTT file");
  base::addStringFlag(command, "voice", 'd', &c.speech.DefaultVoice, defaultVoice(),
                      "Voice name (Amber, Basil, Cobalt, Juniper), ElevenLabs voice ID, or "
                      "espeak:<voice> for an offline voice (env: DUBCAST_DEFAULT_VOICE)");
  base::addStringFlag(command, "key-file", 'k', &c.speech.APIKeyFile, defaultKeyFile(),
                      "File containing ElevenLabs API key");
  base::addStringFlag(command, "temp-dir", 't', &c.clips.TempDir, defaultTempDir(),
                      "Temporary directory for audio segments");
  base::addIntFlag(command, "limit", 'l', &c.script.Limit, 0,
                   "Limit number of segments to process (0 for unlimited)");
  base::addDurationFlag(command, "padding", 'p', &c.script.Padding, base::Duration{0},
                        "Extra padding to add to the end of the output audio (e.g. '5s', '1m')");
  base::addBoolFlag(command, "autopad", 'a', &c.script.AutoPad, false,
                    "Automatically calculate and add sufficient padding to fit all audio segments");
  base::addBoolFlag(command, "autospeed", 0, &c.speech.AutoSpeed, false,
                    "Automatically speed up segments that are too long");
  base::addFloatFlag(command, "speed", 'S', &c.speech.Speed, 1,
                     "Default speed for all segments (range: 0.7-1.2)");
  base::addStringFlag(command, "output", 'o', &c.delivery.OutputFile, "output.wav",
                      "Output audio file");
  base::addBoolFlag(command, "dry-run", 'n', &c.DryRun, false,
                    "Display segments information without processing");
  base::addStringFlag(
      command, "s3-bucket", 's', &c.clips.S3Bucket, "",
      "S3 bucket for caching audio segments (defaults to DUBCAST_S3_BUCKET env var) [untested]");
  base::addStringFlag(command, "format", 'f', &c.speech.OutputFormat, "pcm_44100",
                      "Output format for ElevenLabs API (pcm_44100 is the only one that has been "
                      "tested)");
  base::addStringFlag(command, "voice-map", 0, &c.speech.VoiceMapFile, "",
                      "File of lines \"Speaker = Voice\" choosing the voice of each speaker "
                      "named in the VTT file (a voice name, voice ID or espeak:<voice>)");
  base::addStringFlag(command, "speaker-voice", 0, &asGiven.speakerVoice, "",
                      "Voice of one speaker, as Speaker=Voice (repeatable; overrides --voice-map)");
  base::addStringFlag(command, "fit", 0, &asGiven.fit, asGiven.fit,
                      "What to do with a clip longer than its cue: push (later clips wait) or "
                      "stretch (speed it up, keeping its pitch, up to --max-stretch)");
  base::addFloatFlag(command, "max-stretch", 0, &c.fit.MaxStretch, c.fit.MaxStretch,
                     "Largest speed-up of a clip by --fit stretch");
  base::addBoolFlag(command, "quiet", 'q', &c.Quiet, false,
                    "Print only warnings, errors and a closing summary line");
  base::addStringFlag(command, "video", 0, &c.delivery.VideoFile, "",
                      "Video to dub: the output (.mp4 or .mkv) is this video with the dub as its "
                      "first audio track");
  base::addBoolFlag(command, "keep-original", 0, &c.delivery.KeepOriginal, false,
                    "Keep the video's own audio as a second track");
  base::addStringFlag(command, "dub-language", 0, &c.delivery.DubLanguage, "",
                      "Language of the dub track, as an ISO 639-2 code (e.g. eng)");
  base::addStringFlag(command, "original-language", 0, &c.delivery.OriginalLanguage, "",
                      "Language of the original track, as an ISO 639-2 code (e.g. deu)");
  base::addStringFlag(command, "background", 0, &asGiven.background, "",
                      "Audio file, or \"video\" for the video's own sound, mixed under the dub");
  base::addFloatFlag(command, "background-volume", 0, &c.delivery.BackgroundVolume,
                     c.delivery.BackgroundVolume, "Level of the background in dB");
  base::addFloatFlag(command, "duck", 0, &c.delivery.Duck, c.delivery.Duck,
                     "How many dB the background is lowered while the dub speaks");
  base::addFloatFlag(command, "loudness", 0, &asGiven.loudness, 0,
                     "Bring the output to this loudness in LUFS (e.g. -16 online, -23 broadcast), "
                     "its true peak at most -1 dBTP");
  base::addIntFlag(command, "jobs", 0, &c.clips.Jobs, c.clips.Jobs,
                   "Number of clips synthesised, downloaded or uploaded at once");
  base::addIntFlag(command, "retries", 0, &c.clips.Retries, c.clips.Retries,
                   "Attempts per request to the speech service or S3 when it fails in passing (1 "
                   "for no retry)");
  base::markRequired(command, "output");
  command.version = base::versionText("dubcast");
  return command;
}

bool given(const base::Command& command, std::string_view name) {
  return std::ranges::any_of(
      command.flags, [&](const base::LongFlag& flag) { return flag.name == name && flag.given; });
}

// The background's level and duck mean nothing without a background.
base::Result<void> checkBackgroundOptions(const base::Command& command,
                                          const DeliveryOptions& delivery) {
  for (const char* option : {"background-volume", "duck"}) {
    if (given(command, option) && delivery.Background.kind == BackgroundSound::Kind::None) {
      return base::fail(std::string("--") + option + " needs --background");
    }
  }
  return {};
}

}  // namespace

int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   bool errIsTerminal) {
  Config config;
  OptionsAsGiven asGiven;
  base::Command command = declareOptions(config, asGiven);
  return base::executeCommand(
      command, args,
      [&]() -> base::Result<void> {
        TRY_VOID(validateInput(config.script));
        config.fit.Fit = TRY(parseFit(asGiven.fit));
        TRY_VOID(validateFit(config.fit));
        if (given(command, "loudness")) config.delivery.Loudness = asGiven.loudness;
        config.delivery.Background = parseBackground(asGiven.background);
        TRY_VOID(checkBackgroundOptions(command, config.delivery));
        TRY_VOID(validateDelivery(config.delivery));
        TRY_VOID(validateServiceSettings(config.clips));
        config.speech.SpeakerVoices = allValues(command, args, "speaker-voice");
        return run(config, out, err, errIsTerminal && !config.Quiet ? &err : nullptr);
      },
      out, err);
}

}  // namespace dubcast
