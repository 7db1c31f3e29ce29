#include "cmd/dubcast/command_line.h"

#include <cmath>

#include "cmd/dubcast/cache_folder.h"
#include "cmd/dubcast/environment.h"
#include "cmd/dubcast/repeated_flag.h"
#include "cmd/dubcast/run.h"
#include "cmd/dubcast/stretch.h"
#include "internal/base/folders.h"
#include "internal/base/long_flags.h"
#include "internal/base/paths.h"
#include "internal/base/text.h"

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
base::Command declareOptions(Config& c, std::string& speakerVoice) {
  base::Command command{"dubcast", "Convert VTT subtitles to speech using ElevenLabs", {}};
  base::addStringFlag(command, "vtt", 'v', &c.VTTFile, "", "VTT file to process");
  base::addStringFlag(command, "say", 0, &c.SayText, "",
                      "Text to speak instead of providing a VTT file");
  base::addStringFlag(command, "text", 0, &c.TextFile, "",
                      "Plain text file to speak instead of providing a VTT file");
  base::addStringFlag(command, "voice", 'd', &c.DefaultVoice, defaultVoice(),
                      "Voice name (Amber, Basil, Cobalt, Juniper) or ElevenLabs voice ID (env: "
                      "DUBCAST_DEFAULT_VOICE)");
  base::addStringFlag(command, "key-file", 'k', &c.APIKeyFile, defaultKeyFile(),
                      "File containing ElevenLabs API key");
  base::addStringFlag(command, "temp-dir", 't', &c.TempDir, defaultTempDir(),
                      "Temporary directory for audio segments");
  base::addIntFlag(command, "limit", 'l', &c.Limit, 0,
                   "Limit number of segments to process (0 for unlimited)");
  base::addDurationFlag(command, "padding", 'p', &c.Padding, base::Duration{0},
                        "Extra padding to add to the end of the output audio (e.g. '5s', '1m')");
  base::addBoolFlag(command, "autopad", 'a', &c.AutoPad, false,
                    "Automatically calculate and add sufficient padding to fit all audio segments");
  base::addBoolFlag(command, "autospeed", 0, &c.AutoSpeed, false,
                    "Automatically speed up segments that are too long");
  base::addFloatFlag(command, "speed", 'S', &c.Speed, 1,
                     "Default speed for all segments (range: 0.7-1.2)");
  base::addStringFlag(command, "output", 'o', &c.OutputFile, "output.wav", "Output audio file");
  base::addBoolFlag(command, "dry-run", 'n', &c.DryRun, false,
                    "Display segments information without processing");
  base::addStringFlag(
      command, "s3-bucket", 's', &c.S3Bucket, "",
      "S3 bucket for caching audio segments (defaults to DUBCAST_S3_BUCKET env var) [untested]");
  base::addStringFlag(command, "format", 'f', &c.OutputFormat, "pcm_44100",
                      "Output format for ElevenLabs API (pcm_44100 is the only one that has been "
                      "tested)");
  base::addStringFlag(command, "voice-map", 0, &c.VoiceMapFile, "",
                      "File of lines \"Speaker = Voice\" choosing the voice of each speaker "
                      "named in the VTT file (a voice name, voice ID or espeak:<voice>)");
  base::addStringFlag(command, "speaker-voice", 0, &speakerVoice, "",
                      "Voice of one speaker, as Speaker=Voice (repeatable; overrides --voice-map)");
  base::addStringFlag(command, "fit", 0, &c.Fit, c.Fit,
                      "What to do with a clip longer than its cue: push (later clips wait) or "
                      "stretch (speed it up, keeping its pitch, up to --max-stretch)");
  base::addFloatFlag(command, "max-stretch", 0, &c.MaxStretch, c.MaxStretch,
                     "Largest speed-up of a clip by --fit stretch");
  base::markRequired(command, "output");
  return command;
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
    return base::fail("invalid --fit " + base::quote(config.Fit) + ": use push or stretch");
  }
  if (config.Fit == "stretch" && !canStretch()) {
    return base::fail("--fit stretch is not available: this dubcast was built without Rubber Band");
  }
  if (!(config.MaxStretch >= 1) || !std::isfinite(config.MaxStretch)) {
    return base::fail("invalid --max-stretch " + base::floatText(config.MaxStretch) +
                      ": use a number of 1 or more");
  }
  return {};
}

int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Config config;
  std::string speakerVoice;
  base::Command command = declareOptions(config, speakerVoice);
  return base::executeCommand(
      command, args,
      [&]() -> base::Result<void> {
        TRY_VOID(validateInput(config));
        TRY_VOID(validateFit(config));
        config.SpeakerVoices = allValues(command, args, "speaker-voice");
        return run(config, out);
      },
      out, err);
}

}  // namespace dubcast
