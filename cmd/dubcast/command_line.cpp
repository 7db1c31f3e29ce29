/*
 * Turns the command line into a Config and starts the dubbing run with it. declareOptions binds
 * each option either straight to a Config field or to OptionsAsGiven, which holds values that
 * still need parsing or count only when given. Once the options are parsed, the handler in
 * runCommandLine converts those values, checks the configuration and calls run. The first step
 * that fails ends the handler with its error, so run sees only settings that passed the checks.
 */
#include "cmd/dubcast/command_line.h"

#include "cmd/dubcast/clips/cache_folder.h"
#include "cmd/dubcast/environment.h"
#include "cmd/dubcast/repeated_flag.h"
#include "cmd/dubcast/run.h"
#include "internal/base/core/paths.h"
#include "internal/base/platform/folders.h"

namespace dubcast {
namespace {

// The key file is a dot-file named after the service's domain, in the home
// folder, or in the current folder when there is no home folder.
std::string defaultKeyFile() { return base::joinPath(base::homeFolder(), ".elevenlabs.io"); }

// An empty variable counts as no choice. The result is just the default of --voice, so the flag
// overrides the environment.
std::string defaultVoice() {
  const std::string voice = environmentValue("DUBCAST_DEFAULT_VOICE");
  return voice.empty() ? "Cobalt" : voice;
}

// Options as the command line gives them, before they are parsed into the
// configuration.
struct OptionsAsGiven {
  std::string speakerVoice;  // the last --speaker-voice; allValues reads them all
  // A plain double cannot show whether it was set, so isGiven is asked before this value is used.
  double loudness = 0;       // --loudness, which counts only when given
  // Also the default that declareOptions registers for --fit; parseFit has to accept it.
  std::string fit = "push";
  std::string background;
};

// The table holds pointers into c and asGiven, which are filled when the command line is parsed.
// Both objects must therefore outlive the table and stay where they are.
base::OptionTable declareOptions(Config& c, OptionsAsGiven& asGiven) {
  base::OptionTable options;
  base::addString(options, {"vtt", 'v'}, &c.script.VTTFile, "", "VTT file to process");
  base::addString(options, "say", &c.script.SayText, "",
                  "Text to speak instead of providing a VTT file");
  base::addString(options, "text", &c.script.TextFile, "",
                  "Plain text file to speak instead of providing a VTT file");
  base::addString(options, {"voice", 'd'}, &c.speech.DefaultVoice, defaultVoice(),
                  "Voice name (Amber, Basil, Cobalt, Juniper), ElevenLabs voice ID, or "
                  "espeak:<voice> for an offline voice (env: DUBCAST_DEFAULT_VOICE)");
  base::addString(options, {"key-file", 'k'}, &c.speech.APIKeyFile, defaultKeyFile(),
                  "File containing ElevenLabs API key");
  base::addString(options, {"temp-dir", 't'}, &c.clips.TempDir, defaultTempDir(),
                  "Temporary directory for audio segments");
  base::addInt(options, {"limit", 'l'}, &c.script.Limit, 0,
               "Limit number of segments to process (0 for unlimited)");
  base::addDuration(options, {"padding", 'p'}, &c.script.Padding, base::Duration{0},
                    "Extra padding to add to the end of the output audio (e.g. '5s', '1m')");
  base::addBool(options, {"autopad", 'a'}, &c.script.AutoPad, false,
                "Automatically calculate and add sufficient padding to fit all audio segments");
  base::addBool(options, "autospeed", &c.speech.AutoSpeed, false,
                "Automatically speed up segments that are too long");
  base::addFloat(options, {"speed", 'S'}, &c.speech.Speed, 1,
                 "Default speed for all segments (range: 0.7-1.2)");
  base::addString(options, {"output", 'o'}, &c.delivery.OutputFile, "output.wav",
                  "Output audio file");
  base::addBool(options, {"dry-run", 'n'}, &c.DryRun, false,
                "Display segments information without processing");
  base::addString(
      options, {"s3-bucket", 's'}, &c.clips.S3Bucket, "",
      "S3 bucket for caching audio segments (defaults to DUBCAST_S3_BUCKET env var) [untested]");
  base::addString(options, {"format", 'f'}, &c.speech.OutputFormat, "pcm_44100",
                  "Output format for ElevenLabs API (pcm_44100 is the only one that has been "
                  "tested)");
  base::addString(options, "voice-map", &c.speech.VoiceMapFile, "",
                  "File of lines \"Speaker = Voice\" choosing the voice of each speaker "
                  "named in the VTT file (a voice name, voice ID or espeak:<voice>)");
  // The bound string keeps one value although the flag is repeatable; the handler collects the
  // full list from the arguments.
  base::addString(options, "speaker-voice", &asGiven.speakerVoice, "",
                  "Voice of one speaker, as Speaker=Voice (repeatable; overrides --voice-map)");
  base::addString(options, "fit", &asGiven.fit, asGiven.fit,
                  "What to do with a clip longer than its cue: push (later clips wait) or "
                  "stretch (speed it up, keeping its pitch, up to --max-stretch)");
  // The field's own initial value serves as the default, so it is set in one place, the options
  // struct. The background level, duck, jobs and retries do the same.
  base::addFloat(options, "max-stretch", &c.fit.MaxStretch, c.fit.MaxStretch,
                 "Largest speed-up of a clip by --fit stretch");
  base::addBool(options, {"quiet", 'q'}, &c.Quiet, false,
                "Print only warnings, errors and a closing summary line");
  base::addString(options, "video", &c.delivery.VideoFile, "",
                  "Video to dub: the output (.mp4 or .mkv) is this video with the dub as its "
                  "first audio track");
  base::addBool(options, "keep-original", &c.delivery.KeepOriginal, false,
                "Keep the video's own audio as a second track");
  base::addString(options, "dub-language", &c.delivery.DubLanguage, "",
                  "Language of the dub track, as an ISO 639-2 code (e.g. eng)");
  base::addString(options, "original-language", &c.delivery.OriginalLanguage, "",
                  "Language of the original track, as an ISO 639-2 code (e.g. deu)");
  base::addString(options, "background", &asGiven.background, "",
                  "Audio file, or \"video\" for the video's own sound, mixed under the dub");
  base::addFloat(options, "background-volume", &c.delivery.BackgroundVolume,
                 c.delivery.BackgroundVolume, "Level of the background in dB");
  base::addFloat(options, "duck", &c.delivery.Duck, c.delivery.Duck,
                 "How many dB the background is lowered while the dub speaks");
  // The 0 is only a filler: it reaches the configuration just when the user typed --loudness.
  base::addFloat(options, "loudness", &asGiven.loudness, 0,
                 "Bring the output to this loudness in LUFS (e.g. -16 online, -23 broadcast), "
                 "its true peak at most -1 dBTP");
  base::addInt(options, "jobs", &c.clips.Jobs, c.clips.Jobs,
               "Number of clips synthesised, downloaded or uploaded at once");
  base::addInt(options, "retries", &c.clips.Retries, c.clips.Retries,
               "Attempts per request to the speech service or S3 when it fails in passing (1 "
               "for no retry)");
  base::markRequired(options, "output");
  return options;
}

// The background's level and duck mean nothing without a background.
base::Result<void> checkBackgroundOptions(const base::OptionTable& options,
                                          const DeliveryOptions& delivery) {
  // Asks whether the option was given, not what its value is, so typing the default value without
  // a background is refused too. With both options given, the error names background-volume, the
  // first in the list.
  for (const char* option : {"background-volume", "duck"}) {
    if (base::isGiven(options, option) && delivery.Background.kind == BackgroundSound::Kind::None) {
      return base::fail(std::string("--") + option + " needs --background");
    }
  }
  return {};
}

}  // namespace

int runCommandLine(const base::CommandLine& line) {
  // config and asGiven are declared before spec because its option table points into them, and
  // they live until runProgram has returned.
  Config config;
  OptionsAsGiven asGiven;
  base::ProgramSpec spec{.name = "dubcast",
                         .style = base::DashStyle::Long,
                         .description = "Convert VTT subtitles to speech using ElevenLabs",
                         .options = declareOptions(config, asGiven)};
  // Set after spec is built, because the handler reads spec.options. It captures by reference,
  // which holds since runProgram is called within this function. The bound values must be read
  // inside the handler: before parsing they do not yet hold what the user typed.
  spec.run = [&]() -> base::Result<int> {
    TRY_VOID(validateInput(config.script));
    // The parsed mode has to be in place before validateFit, which looks at the whole of
    // config.fit.
    config.fit.Fit = TRY(parseFit(asGiven.fit));
    TRY_VOID(validateFit(config.fit));
    // Without the flag the field keeps its initial state, so --loudness 0 stays distinct from no
    // --loudness.
    if (base::isGiven(spec.options, "loudness")) config.delivery.Loudness = asGiven.loudness;
    // Has to come before checkBackgroundOptions, which reads the parsed kind to see whether there
    // is a background.
    config.delivery.Background = parseBackground(asGiven.background);
    TRY_VOID(checkBackgroundOptions(spec.options, config.delivery));
    TRY_VOID(validateDelivery(config.delivery));
    TRY_VOID(validateServiceSettings(config.clips));
    config.speech.SpeakerVoices = allValues(spec.options, line.args, "speaker-voice");
    // The last argument is where the progress bar is drawn. It is null when the error stream is no
    // terminal or --quiet was given, so no bar ends up in a log file.
    TRY_VOID(
        run(config, line.out, line.err, line.errIsTerminal && !config.Quiet ? &line.err : nullptr));
    return 0;
  };
  return base::runProgram(spec, line);
}

}  // namespace dubcast
