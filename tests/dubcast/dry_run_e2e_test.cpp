// The dubbing tool's front as a user meets it: options, help, failure
// reports, and dry runs that plan without making any clip.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/run_tool.h"
#include "tests/support/scratch.h"

namespace {

using kit::testing::runTool;
using kit::testing::ScratchDir;
using kit::testing::shownPath;
using kit::testing::ToolOptions;
using kit::testing::ToolRun;

// A path as the help shows a default, in quotes with its backslashes
// escaped.
std::string helpDefault(const std::string& path) {
  // shownPath runs first, so the quoting works on the path as the tool displays it. Each backslash
  // then grows to two and every other character passes through: a path shown as C:\tmp comes out
  // as "C:\\tmp", quotes included, while /tmp merely gains the quotes.
  std::string quoted;
  for (const char c : shownPath(path))
    quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return "\"" + quoted + "\"";
}

// clang-format off
std::string usage(const std::string& home, const std::string& tmp,
                  const std::string& voice = "Cobalt") {
  // Callers compare this text byte for byte, so column widths, flag order and wording all count,
  // and a new or reworded flag in the tool has to be copied here. Three parts vary: the key file
  // path under home, the clip folder under tmp, and the default voice. The text ends in a single
  // newline; expectFailure appends a second one, while the plain help output has none.
  return "Usage:\n"
         "  dubcast [flags]\n"
         "\n"
         "Flags:\n"
         "  -a, --autopad                    Automatically calculate and add sufficient padding to fit all audio segments\n"
         "      --autospeed                  Automatically speed up segments that are too long\n"
         "      --background string          Audio file, or \"video\" for the video's own sound, mixed under the dub\n"
         "      --background-volume float    Level of the background in dB (default -18)\n"
         "  -n, --dry-run                    Display segments information without processing\n"
         "      --dub-language string        Language of the dub track, as an ISO 639-2 code (e.g. eng)\n"
         "      --duck float                 How many dB the background is lowered while the dub speaks (default 10)\n"
         "      --fit string                 What to do with a clip longer than its cue: push (later clips wait) or stretch (speed it up, keeping its pitch, up to --max-stretch) (default \"push\")\n"
         "  -f, --format string              Output format for ElevenLabs API (pcm_44100 is the only one that has been tested) (default \"pcm_44100\")\n"
         "  -h, --help                       help for dubcast\n"
         "      --jobs int                   Number of clips synthesised, downloaded or uploaded at once (default 4)\n"
         "      --keep-original              Keep the video's own audio as a second track\n"
         "  -k, --key-file string            File containing ElevenLabs API key (default " + helpDefault(home + "/.elevenlabs.io") + ")\n"
         "  -l, --limit int                  Limit number of segments to process (0 for unlimited)\n"
         "      --loudness float             Bring the output to this loudness in LUFS (e.g. -16 online, -23 broadcast), its true peak at most -1 dBTP\n"
         "      --max-stretch float          Largest speed-up of a clip by --fit stretch (default 1.25)\n"
         "      --original-language string   Language of the original track, as an ISO 639-2 code (e.g. deu)\n"
         "  -o, --output string              Output audio file (default \"output.wav\")\n"
         "  -p, --padding duration           Extra padding to add to the end of the output audio (e.g. '5s', '1m')\n"
         "  -q, --quiet                      Print only warnings, errors and a closing summary line\n"
         "      --retries int                Attempts per request to the speech service or S3 when it fails in passing (1 for no retry) (default 5)\n"
         "  -s, --s3-bucket string           S3 bucket for caching audio segments (defaults to DUBCAST_S3_BUCKET env var) [untested]\n"
         "      --say string                 Text to speak instead of providing a VTT file\n"
         "      --speaker-voice string       Voice of one speaker, as Speaker=Voice (repeatable; overrides --voice-map)\n"
         "  -S, --speed float                Default speed for all segments (range: 0.7-1.2) (default 1)\n"
         "  -t, --temp-dir string            Temporary directory for audio segments (default " + helpDefault(kit::testing::userTempFolder(tmp, "dubcast-audio")) + ")\n"
         "      --text string                Plain text file to speak instead of providing a VTT file\n"
         "      --version                    version for dubcast\n"
         "      --video string               Video to dub: the output (.mp4 or .mkv) is this video with the dub as its first audio track\n"
         "  -d, --voice string               Voice name (Amber, Basil, Cobalt, Juniper), ElevenLabs voice ID, or espeak:<voice> for an offline voice (env: DUBCAST_DEFAULT_VOICE) (default \"" + voice + "\")\n"
         "      --voice-map string           File of lines \"Speaker = Voice\" choosing the voice of each speaker named in the VTT file (a voice name, voice ID or espeak:<voice>)\n"
         "  -v, --vtt string                 VTT file to process\n";
}
// clang-format on

// A home folder with a key file and a temporary folder of its own, and a
// speech service address where nothing answers: a dry run sends nothing.
struct DryRunTest : testing::Test {
  // Members are initialised in the order they are declared: home and tmp ask dir for their paths,
  // and cache is built from tmp. Moving cache above tmp, or dir below either path, would read a
  // member before it exists. GoogleTest builds a new fixture for each test, so no files carry over
  // between tests.
  ScratchDir dir;
  std::string home = dir.file("home");
  std::string tmp = dir.file("tmp");
  // One folder per user in the shared temporary folder.
  std::string cache = kit::testing::userTempFolder(tmp, "dubcast-audio");

  // Creates the home and temporary folders but leaves cache absent, because several tests check
  // whether the tool itself creates that folder.
  DryRunTest() {
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(tmp);
    // The key is surrounded by blanks and a newline. ADryRunReadsNoKeyAndWritesNoOutput deletes
    // this file again to show that planning works without it.
    dir.write("home/.elevenlabs.io", "  secret-key \n");
  }

  // The working folder is the scratch folder, so tests can pass bare names such as talk.vtt, and
  // the expected messages can quote those names exactly as typed.
  ToolOptions options() const {
    // HOME and TMPDIR have to match the home and tmp given to usage() and used for cache, since
    // the defaults in the help text and the clip paths in a listing are derived from them.
    return {
        .cwd = dir.path,
        .env = {{"HOME", home}, {"TMPDIR", tmp}, {"ELEVENLABS_BASE_URL", "http://127.0.0.1:9"}}};
  }

  // Runs the tool with exactly the given arguments. Nothing is added, so a test that wants a dry
  // run has to pass -n or a group such as -an itself.
  ToolRun dubcast(const std::vector<std::string>& args,
                  std::map<std::string, std::optional<std::string>> env = {}) {
    // The changes go into a local copy of the base options, so one case's variables can't leak
    // into the next. Assigning by name adds a new variable or replaces a base one such as HOME.
    ToolOptions changed = options();
    for (auto& [name, value] : env) changed.env[name] = value;
    return runTool("dubcast", args, changed);
  }

  // The voice is the default shown in the usage text, not the one chosen on the command line: a
  // run with -d Amber still prints Cobalt there. Pass another voice when the environment changes
  // DUBCAST_DEFAULT_VOICE.
  void expectFailure(const ToolRun& run, const std::string& message,
                     const std::string& voice = "Cobalt") {
    EXPECT_EQ(run.status, 1);
    // A failure is reported on both streams: standard error gets the prefixed message, the usage
    // and an empty line, while standard output gets the bare message. Both are compared whole, so
    // one stray extra warning breaks the test.
    EXPECT_EQ(run.err, "Error: " + message + "\n" + usage(home, tmp, voice) + "\n");
    EXPECT_EQ(run.out, message + "\n");
  }

  // The checksum appears twice in an entry, as the clip's file name and on its own line, so a
  // changed checksum shows up in both places. An empty speed leaves out the Speed line altogether;
  // "1.10" adds "  Speed: 1.10" between Duration and Text.
  std::string segmentReport(int number, const std::string& checksum, const std::string& start,
                            const std::string& end, const std::string& duration,
                            const std::string& text, const std::string& speed = "") {
    return "Segment #" + std::to_string(number) +
           ":\n  Path: " + shownPath(cache + "/" + checksum + ".wav") +
           "\n  Checksum: " + checksum + "\n  Start Time: " + start + "\n  End Time: " + end +
           "\n  Duration: " + duration + "\n" + (speed.empty() ? "" : "  Speed: " + speed + "\n") +
           "  Text: " + text + "\n\n";
  }

  // The count is passed separately and has to equal the number of entries joined in segments. Each
  // entry already ends in a blank line, which is why the closing banner follows without one.
  static std::string report(int count, const std::string& segments) {
    return "\n=== SEGMENTS INFORMATION ===\nTotal segments: " + std::to_string(count) + "\n\n" +
           segments +
           "=== END OF SEGMENTS INFORMATION ===\n"
           "Dry run completed. No audio files were generated or processed.\n";
  }
};

// Two cues written in different ways. The first has a number, a setting after its times and bold
// tags; the second has no number and names its speaker in a voice tag. The NOTE block between them
// must not count, so the plan holds two segments, with the texts "Hello world" and "Bye now".
const char* kTalk =
    "WEBVTT\n\n"
    "1\n00:00:01.000 --> 00:00:02.500 align:start\nHello <b>world</b>\n\n"
    "NOTE not spoken\n\n"
    "00:00:03.000 --> 00:00:04.000\n<v Ann>Bye now</v>\n";

TEST_F(DryRunTest, PlansAWebVTTFileAndCreatesOnlyTheCacheFolder) {
  dir.write("talk.vtt", kTalk);
  const ToolRun run = dubcast({"--dry-run", "-o", "out.wav", "--vtt", "talk.vtt"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Times are printed as short durations: the cue from 00:00:01.000 to 00:00:02.500 becomes 1s,
  // 2.5s and a length of 1.5s. Tags are gone from the texts, and the speaker's name does not
  // appear.
  EXPECT_EQ(run.out, report(2, segmentReport(1, "ced7acf24d99d0a374299ff338aba357", "1s", "2.5s",
                                             "1.5s", "Hello world") +
                                   segmentReport(2, "f7b687f98bdbabbd3d2749051b7cce81", "3s", "4s",
                                                 "1s", "Bye now")));
  EXPECT_TRUE(std::filesystem::is_directory(cache));
  // The listing names a .wav path for each segment, yet those are only planned names: the folder
  // exists after the run and holds nothing.
  EXPECT_TRUE(std::filesystem::is_empty(cache));
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.wav")));
}

TEST_F(DryRunTest, ADryRunReadsNoKeyAndWritesNoOutput) {
  dir.write("talk.vtt", kTalk);
  std::filesystem::remove(home + "/.elevenlabs.io");
  // The second round gives Ann, who speaks the second cue, a service voice of her own, so that
  // choosing a voice per speaker doesn't bring back the need for a key.
  for (const std::vector<std::string>& voices :
       {std::vector<std::string>{}, {"--speaker-voice", "Ann=Basil"}}) {
    SCOPED_TRACE(testing::PrintToString(voices));
    // The folder "missing" is not created by this test, so the run can succeed only if planning
    // doesn't insist on a writable output path.
    std::vector<std::string> args = {"-n", "-o", "missing/out.wav", "-v", "talk.vtt"};
    args.insert(args.end(), voices.begin(), voices.end());
    const ToolRun run = dubcast(args);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // Just the opening with its count and the closing sentence are compared, so both rounds share
    // the same checks whatever their segment details are.
    EXPECT_TRUE(run.out.starts_with("\n=== SEGMENTS INFORMATION ===\nTotal segments: 2\n"));
    EXPECT_TRUE(
        run.out.ends_with("Dry run completed. No audio files were generated or processed.\n"));
  }
}

TEST_F(DryRunTest, OptionsShapeThePlan) {
  dir.write("talk.vtt", kTalk);
  // The upper-case extension has to be recognised too. Times here omit the hours, so 01:00.000 at
  // the end of the last cue means one minute. Five cues leave some over when the limit is 2.
  dir.write("five.VTT",
            "WEBVTT\n\n00:01.000 --> 00:02.000\nA\n\n00:03.000 --> 00:04.000\nB\n\n"
            "00:05.000 --> 00:06.000\nC\n\n00:07.000 --> 00:08.000\nD\n\n"
            "00:09.000 --> 01:00.000\nE\n");
  // SRT as it is often saved: CRLF line ends, a comma before the milliseconds and an italic tag.
  // The two text lines of the first cue are expected to join with a space, as "First line second".
  dir.write("talk.srt",
            "1\r\n00:00:01,000 --> 00:00:02,000\r\nFirst <i>line</i>\r\nsecond\r\n\r\n"
            "2\r\n00:01:00,000 --> 00:01:01,500\r\nNext\r\n");
  // Blank space at both ends is trimmed, while the line break in the middle stays in the segment's
  // text.
  dir.write("speech.txt", "\n  Line one\nLine two  \n\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string segments;
    int count;
    std::map<std::string, std::optional<std::string>> env;
  };
  // Equal checksums are part of what is tested. "Hi" with the default voice keeps one checksum
  // whether it is typed with blanks around it, the default format is named, or a key is set;
  // another voice, format or speed gives a different one. In the first case -S 2 lies outside the
  // service's range, yet the run succeeds because --speed=1.1 comes later and replaces it. Text
  // without a cue is planned from 0s to 100ms.
  const Case cases[] = {
      {"speed, long and short, last value wins",
       {"-n", "-o", "x", "-vtalk.vtt", "-S", "2", "--speed=1.1", "-l", "1"},
       segmentReport(1, "bf87efb5482af0eba16bf7bf45708f6e", "1s", "2.5s", "1.5s", "Hello world",
                     "1.10"),
       1,
       {}},
      {"limit keeps the next cue as neighbour text",
       {"-n", "-o", "x", "--vtt=five.VTT", "-l", "2"},
       segmentReport(1, "2a5c6955d6fa262fab2fc9d8088436eb", "1s", "2s", "1s", "A") +
           segmentReport(2, "e46b2028c324c52bf92a7a00ad429dfe", "3s", "4s", "1s", "B"),
       2,
       {}},
      {"an SRT file",
       {"-n", "-o", "x", "--vtt", "talk.srt"},
       segmentReport(1, "59c19cdc998415cf9a1520985e21df8e", "1s", "2s", "1s", "First line second") +
           segmentReport(2, "cce4ca54da82da958f2d333ccfa24daf", "1m0s", "1m1.5s", "1.5s", "Next"),
       2,
       {}},
      {"one text, trimmed",
       {"-n", "-o", "x", "--say", "  Hi  "},
       segmentReport(1, "21c12b99886e1708080164d4bf34d609", "0s", "100ms", "100ms", "Hi"),
       1,
       {}},
      {"a text file stays one cue",
       {"-an", "-o", "x", "--text", "speech.txt"},
       segmentReport(1, "f3fd00b47d492a3e03457f99abafd8a4", "0s", "100ms", "100ms",
                     "Line one\nLine two"),
       1,
       {}},
      {"the default voice from the environment",
       {"-n", "-o", "x", "--say", "Hi"},
       segmentReport(1, "35a2d80adeb88065b838f8509e6cc62e", "0s", "100ms", "100ms", "Hi"),
       1,
       {{"DUBCAST_DEFAULT_VOICE", "Basil"}}},
      {"a format other than the default is part of the checksum",
       {"-n", "-o", "x", "--say", "Hi", "--format", "pcm_16000"},
       segmentReport(1, "8c68788ec3d1fb4492375a0d8403bbd6", "0s", "100ms", "100ms", "Hi"),
       1,
       {}},
      {"the default format named is the default",
       {"-n", "-o", "x", "--say", "Hi", "-f", "pcm_44100"},
       segmentReport(1, "21c12b99886e1708080164d4bf34d609", "0s", "100ms", "100ms", "Hi"),
       1,
       {}},
      {"a voice that is not a table name is an ID",
       {"-n", "-o", "x", "--say", "Hi", "-d", "AbCdEfGhIjKlMnOpQr19"},
       segmentReport(1, "39422d0c10522b64b5b59edf919e1550", "0s", "100ms", "100ms", "Hi"),
       1,
       {}},
      {"an espeak voice takes a speed beyond the service's range",
       {"-n", "-o", "x", "--say", "Hi", "-d", "espeak:en", "-S", "2"},
       segmentReport(1, "8eb3d608b1ffd5a6e66359d0e055f515", "0s", "100ms", "100ms", "Hi", "2.00"),
       1,
       {}},
      {"the key from the environment, no key file needed",
       {"-n", "-o", "x", "--say", "Hi", "-k", "missing"},
       segmentReport(1, "21c12b99886e1708080164d4bf34d609", "0s", "100ms", "100ms", "Hi"),
       1,
       {{"ELEVENLABS_API_KEY", "k"}}},
      {"an SRT file saved as .vtt",
       {"-n", "-o", "x", "-v", "saved-as.vtt"},
       segmentReport(1, "59c19cdc998415cf9a1520985e21df8e", "1s", "2s", "1s", "First line second") +
           segmentReport(2, "cce4ca54da82da958f2d333ccfa24daf", "1m0s", "1m1.5s", "1.5s", "Next"),
       2,
       {}},
  };
  // The same bytes under a .vtt name, so this case expects the very segments and checksums of the
  // SRT case. The table above only names the file, so writing it here, before the loop, is early
  // enough.
  dir.write("saved-as.vtt", dir.read("talk.srt"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun run = dubcast(c.args, c.env);
    EXPECT_EQ(run.status, 0) << run.out;
    // The count is that of the listed segments, not of the cues in the file: with -l 2 the
    // five-cue file reports a total of 2.
    EXPECT_EQ(run.out, report(c.count, c.segments));
  }
}

TEST_F(DryRunTest, HelpShowsTheComputedDefaults) {
  // Help wins over the missing --output, which would otherwise be an error, and the default voice
  // it shows follows the environment.
  const ToolRun help = dubcast({"--limit", "3", "-h"}, {{"DUBCAST_DEFAULT_VOICE", "Basil"}});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out,
            "Convert VTT subtitles to speech using ElevenLabs\n\n" + usage(home, tmp, "Basil"));
  EXPECT_EQ(help.err, "");
  EXPECT_FALSE(std::filesystem::exists(cache));

  // An empty variable counts as unset, so the help falls back to Cobalt, the default of usage().
  const ToolRun empty = dubcast({"--help"}, {{"DUBCAST_DEFAULT_VOICE", ""}});
  EXPECT_EQ(empty.out, "Convert VTT subtitles to speech using ElevenLabs\n\n" + usage(home, tmp));
}

TEST_F(DryRunTest, ReportsOptionErrorsWithTheUsage) {
  dir.write("talk.vtt", kTalk);
  // The cases also fix which mistake is reported first. Parsing errors come before the check for
  // required flags, so --colour alone is called unknown although --output is missing, and a bad
  // --limit is reported even after -h. A missing --output comes before a missing source. An empty
  // --say counts as no source, and so does a bare file name. In -anx the first two letters are
  // accepted and x is blamed. Although -vtalk.vtt is a valid -v with its value attached, -voice
  // and -vtt=talk.vtt are refused because they spell long options.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "required flag(s) \"output\" not set"},
      {{"--vtt", "talk.vtt"}, "required flag(s) \"output\" not set"},
      {{"-o", "out.wav"}, "one of --vtt, --say, or --text must be provided"},
      {{"-o", "out.wav", "talk.vtt"}, "one of --vtt, --say, or --text must be provided"},
      {{"-o", "out.wav", "--say", ""}, "one of --vtt, --say, or --text must be provided"},
      {{"-o", "out.wav", "--vtt", "talk.vtt", "--say", "hi"},
       "only one of --vtt, --say, or --text may be provided"},
      {{"-h", "--limit", "x"}, "invalid argument \"x\" for \"-l, --limit\" flag: not an integer"},
      {{"-o", "x", "--padding", "5"},
       "invalid argument \"5\" for \"-p, --padding\" flag: time: missing unit in duration \"5\""},
      {{"-o", "x", "--autopad=maybe"},
       "invalid argument \"maybe\" for \"-a, --autopad\" flag: not a boolean (use true or false)"},
      {{"-o", "x", "--autospeed=2"},
       "invalid argument \"2\" for \"--autospeed\" flag: not a boolean (use true or false)"},
      {{"--colour"}, "unknown flag: --colour"},
      {{"-anx"}, "unknown shorthand flag: 'x' in -anx"},
      {{"-o"}, "flag needs an argument: 'o' in -o"},
      {{"--output"}, "flag needs an argument: --output"},
      {{"---o"}, "bad flag syntax: ---o"},
      {{"-o", "x", "-voice", "espeak:en"},
       "unknown flag: -voice (long options take two dashes: did you mean --voice?)"},
      {{"-version"},
       "unknown flag: -version (long options take two dashes: did you mean --version?)"},
      {{"-vtt=talk.vtt", "-o", "x"},
       "unknown flag: -vtt (long options take two dashes: did you mean --vtt?)"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    expectFailure(dubcast(args), message);
  }
  // None of these runs passed a working set of options, so not even the clip folder may have been
  // created. Checking once after the loop covers them all.
  EXPECT_FALSE(std::filesystem::exists(cache));
}

TEST_F(DryRunTest, ReportsRunFailuresTwice) {
  dir.write("talk.vtt", kTalk);
  dir.write("talk.txt", "not subtitles");
  dir.write("blocker", "a file where the cache folder should go");
  // One byte over the limit: 1 << 20 is 1048576 bytes, or 1 MiB, and this file has 1048577.
  dir.write("huge.txt", std::string((1 << 20) + 1, 'a'));
  // Most cases use -n because their mistake must show up while planning; those about an unreadable
  // key leave it out, since a dry run doesn't read the key. That is also why -k none next to a bad
  // voice or speed still yields the voice or speed message. Speed is checked against each voice in
  // use: 0.5 suits espeak:en, but Ann=Basil brings in a service voice, so the message names Basil
  // and the speaker.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-o", "x", "-v", "talk.vtt", "-k", "none"},
       "failed to read API key file: open none: no such file or directory; the key is looked for "
       "in ELEVENLABS_API_KEY, then in the key file none (--key-file), and an offline voice "
       "(--voice espeak:<voice>) needs none"},
      {{"-n", "-o", "x", "-v", "missing.vtt"},
       "failed to open VTT file: open missing.vtt: no such file or directory"},
      {{"-n", "-o", "x", "-v", "talk.txt"},
       "failed to open VTT file: talk.txt: unsupported subtitle file extension \".txt\" (use .vtt "
       "or .srt)"},
      {{"-n", "-o", "x", "--text", "missing.txt"},
       "failed to read text file: open missing.txt: no such file or directory"},
      // A device or an outsized file is refused, never read without end.
      {{"-o", "x", "-v", "talk.vtt", "-k", "/dev/zero"},
       "failed to read API key file: read " + shownPath("/dev/zero") +
           ": not a regular file; the key is looked for in ELEVENLABS_API_KEY, then in the key "
           "file " +
           shownPath("/dev/zero") +
           " (--key-file), and an offline voice (--voice espeak:<voice>) needs none"},
      {{"-n", "-o", "x", "--text", "/dev/zero"},
       "failed to read text file: read " + shownPath("/dev/zero") + ": not a regular file"},
      {{"-n", "-o", "x", "--text", "huge.txt"},
       "failed to read text file: read huge.txt: larger than 1 MiB"},
      {{"-n", "-o", "x", "-v", "talk.vtt", "--voice-map", "/dev/zero"},
       "failed to read voice map: read " + shownPath("/dev/zero") + ": not a regular file"},
      {{"-n", "-o", "x", "-v", "talk.vtt", "-t", "blocker/cache"},
       "failed to create temp directory: mkdir blocker: not a directory"},
      {{"-n", "-o", "x", "-v", "talk.vtt", "-f", "opus_48000_32"},
       "unsupported output format \"opus_48000_32\" (use pcm_<rate> or mp3_<rate>_<kbps>)"},
      {{"-n", "-o", "x", "-v", "talk.vtt", "-f", "pcm_0"},
       "unsupported output format \"pcm_0\" (use pcm_<rate> or mp3_<rate>_<kbps>)"},
      {{"-n", "-o", "x", "-v", "header.vtt"}, "no cues found in header.vtt"},
      {{"-n", "-o", "x", "-v", "prose.vtt"}, "no cues found in prose.vtt"},
      {{"-n", "-o", "x", "-v", "empty.srt"}, "no cues found in empty.srt"},
      // A voice is a table name, a voice ID or an espeak voice, as in a voice map.
      {{"-n", "-o", "x", "-v", "talk.vtt", "--voice", "Bazil"},
       "invalid --voice: unknown voice \"Bazil\" (use Amber, Basil, Cobalt, Juniper, a voice ID "
       "of 20 letters and digits, or espeak:<voice>)"},
      {{"-n", "-o", "x", "-v", "talk.vtt", "-d", "cobalt", "-k", "none"},
       "invalid --voice: unknown voice \"cobalt\" (use Amber, Basil, Cobalt, Juniper, a voice ID "
       "of 20 letters and digits, or espeak:<voice>)"},
      {{"-n", "-o", "x", "-v", "talk.vtt", "-d", "espeak:"},
       "invalid --voice: espeak voice without a name: \"espeak:\""},
      // The service speaks at 0.7 to 1.2; espeak at any speed above 0.
      {{"-n", "-o", "x", "-v", "talk.vtt", "--speed", "2", "-k", "none"},
       "invalid --speed 2: the service voice Cobalt speaks at 0.7 to 1.2 (an espeak voice takes "
       "any speed above 0)"},
      {{"-n", "-o", "x", "-v", "talk.vtt", "-S", "0.5", "-d", "Amber"},
       "invalid --speed 0.5: the service voice Amber speaks at 0.7 to 1.2 (an espeak voice takes "
       "any speed above 0)"},
      {{"-n", "-o", "x", "-v", "talk.vtt", "-S", "0.5", "-d", "espeak:en", "--speaker-voice",
        "Ann=Basil"},
       "invalid --speed 0.5: the service voice Basil (speaker Ann) speaks at 0.7 to 1.2 (an "
       "espeak voice takes any speed above 0)"},
      {{"-n", "-o", "x", "-v", "talk.vtt", "-S", "0", "-d", "espeak:en"},
       "invalid --speed 0: use a number above 0"},
      // The output is a file, named in any letter case.
      {{"-o", "outdir/", "-v", "talk.vtt"},
       "the output outdir/ is a folder: name the file to write, such as " +
           shownPath("outdir/dubbed.wav")},
      {{"-o", "outdir", "-v", "talk.vtt"},
       "the output outdir is a folder: name the file to write, such as " +
           shownPath("outdir/dubbed.wav")},
  };
  // The inputs named in the table have to exist before the loop starts. This folder matters most
  // for the case without a slash, where nothing in the name "outdir" tells that it is a folder.
  std::filesystem::create_directories(dir.file("outdir"));
  // The timing stands inside a NOTE, so it is comment text and the file has no cues. The next two
  // files reach the same message by other routes: words without any timing, and no content at all.
  dir.write("header.vtt", "WEBVTT\n\nNOTE 00:01.000 --> 00:02.000\n");
  dir.write("prose.vtt", "Just some words\nwithout any timing\n");
  dir.write("empty.srt", "");
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    expectFailure(dubcast(args), message);
  }
}

TEST_F(DryRunTest, TheSharedCacheFolderIsKeptPrivate) {
  KIT_SKIP_UNDER_WINE("the folder's privacy is in Unix modes and owners");
  const std::vector<std::string> args = {"-n", "-o", "x", "--say", "Hi"};
  // The first run creates the folder that the following steps inspect and alter, so the test stops
  // here if it fails. The new folder must carry mode 0700 exactly.
  ASSERT_EQ(dubcast(args).status, 0);
  EXPECT_EQ(std::filesystem::status(cache).permissions(), std::filesystem::perms::owner_all);

  // Builds the message around the folder as the user typed it, which appears twice: once in the
  // complaint and once in the chmod advice. Leaving out folder means the default one.
  const auto refusal = [&](const std::string& why, const std::string& folder = "") {
    const std::string named = folder.empty() ? cache : folder;
    return "refusing to use the clip cache folder: " + named + " " + why +
           ", so other users could put clips in it; make it a folder of your own that only you "
           "can write (chmod 700 " +
           named + "), or choose another folder with --temp-dir";
  };
  // Opens up the folder the tool itself has just made: the check has to run again on an existing
  // folder, not just when it is created.
  std::filesystem::permissions(cache, std::filesystem::perms::all);
  expectFailure(dubcast(args), refusal("is writable by group or others (mode 0777)"));
  // Named explicitly it is the same shared folder.
  const std::string sameCache = tmp + "//" + std::filesystem::path(cache).filename().string() + "/";
  // The doubled and trailing slashes make a different string for the same folder, so a plain
  // comparison of names would miss it. The message still quotes the spelling that was given.
  expectFailure(dubcast({"-n", "-o", "x", "--say", "Hi", "-t", sameCache}),
                refusal("is writable by group or others (mode 0777)", sameCache));
  // A folder the user chooses is theirs to share.
  EXPECT_EQ(dubcast({"-n", "-o", "x", "--say", "Hi", "-t", cache + "/../dubcast-audio2"}).status,
            0);
  // Mode 0777, refused for the default folder above, is accepted here, which shows that the rule
  // depends on which folder it is and not on the mode alone.
  const std::string chosen = dir.file("team-cache");
  std::filesystem::create_directories(chosen);
  std::filesystem::permissions(chosen, std::filesystem::perms::all);
  EXPECT_EQ(dubcast({"-n", "-o", "x", "--say", "Hi", "-t", chosen}).status, 0);

  if (::geteuid() == 0) {  // root can hand the folder to another user
    // Puts the mode back to 0700 first, so that the owner is the one thing left to object to and
    // the message can't be the one about group or others.
    std::filesystem::permissions(cache, std::filesystem::perms::owner_all);
    ASSERT_EQ(::chown(cache.c_str(), 65534, 65534), 0);
    expectFailure(dubcast(args), refusal("belongs to another user (uid 65534)"));
  }
}

TEST_F(DryRunTest, AListingThatCannotBeWrittenFails) {
  // The shell sends the listing to a device that refuses every byte.
  std::vector<std::string> args = {"-c", "exec \"$0\" \"$@\" >/dev/full"};
  // With sh -c, the first word after the script becomes $0 and the others become "$@", so the
  // tool's command can be appended word by word with no quoting of its own. Because of exec the
  // tool replaces the shell, and the status seen below is the tool's.
  for (const std::string& word :
       kit::testing::toolCommand("dubcast", {"-n", "-o", "x", "--say", "Hi"}, options())) {
    args.push_back(word);
  }
  const ToolRun run = runTool("/bin/sh", args, options());
  EXPECT_EQ(run.status, 1);
  // Standard output went to the device, so the copy of the message that expectFailure looks for
  // there can't be captured; status and standard error are checked by hand instead.
  EXPECT_EQ(run.err, "Error: failed to write the dry-run listing to standard output\n" +
                         usage(home, tmp) + "\n");
}

TEST_F(DryRunTest, BadSubtitlesFailClearly) {
  // The cue would run from 5 s back to 4 s. The message counts lines from 1: the header is the
  // first, the blank one the second and the timing the third, which it quotes in full.
  dir.write("late.vtt", "WEBVTT\n\n00:00:05.000 --> 00:00:04.000\nx\n");
  expectFailure(dubcast({"-n", "-o", "x", "-v", "late.vtt"}),
                "failed to open VTT file: late.vtt: line 3: cue ends before it starts: "
                "\"00:00:05.000 --> 00:00:04.000\"");
  std::string noise(100000, '\0');
  // A fixed formula instead of random numbers, so a failure can be repeated. The bytes start 0,
  // 138, 25 and range from 0 to 250, which mixes zero bytes, control characters and values beyond
  // ASCII.
  for (size_t i = 0; i < noise.size(); i++) noise[i] = static_cast<char>(i * 7919 % 251);
  dir.write("noise.srt", noise);
  const ToolRun run = dubcast({"-n", "-o", "x", "-v", "noise.srt"});
  // Whether such bytes yield any cue is left open, so both a plan and an ordinary failure pass.
  // Any other status, as from a crash, fails the test.
  EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status;
}

}  // namespace
