// A voice per speaker, from a two-speaker transcript through cuesmith to
// the dub: each cue goes to its speaker's voice, clips are shared with the
// single-voice runs that make the same clips, and a voice map is checked
// before anything is made.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/dubcast/dubcast_test.h"
#include "tests/support/fake_speech_service.h"
#include "tests/support/run_tool.h"
#include "tests/support/scratch.h"

namespace {

using kit::testing::FakeTTS;
using kit::testing::runTool;
using kit::testing::ScratchDir;
using kit::testing::ToolOptions;
using kit::testing::ToolRun;
using kit::testing::TTSCall;
using kit::testing::TTSReply;

// The voice table's IDs, and a raw voice ID of the service.
constexpr const char* kCobalt = "JBFqnCBsd6RMkjVDRZzb";
// Command lines and maps use the name Basil, while the fake service receives this ID, so a test
// that compares voiceID checks the lookup as well.
constexpr const char* kBasil = "21m00Tcm4TlvDq8ikWAM";
// Its 20 letters and digits make it acceptable as a voice without a name in the table, so the
// tool's output shows the ID itself.
constexpr const char* kGuestVoice = "AbCdEfGhIjKlMnOpQr12";

// The first and last cues carry no name. The tests expect the first to be spoken by "Speaker" and
// the last by Ben, the speaker before it, so the four cues need three voices.
constexpr const char* kTranscript =
    "00:00:00:00 - 00:00:01:00\nWelcome to the show.\n"
    "00:00:01:00 - 00:00:03:00\nAnna: Good morning, everyone.\n"
    "00:00:04:00 - 00:00:06:00\nBen: Thank you, Anna.\n"
    "00:00:07:00 - 00:00:09:00\nShall we start?\n";

// Half a second of a tone whose pitch tells the voice apart.
TTSReply voiceTone(const TTSCall& call) {
  // Any ID other than these two gets 220 Hz, Cobalt's included. Different pitches give different
  // bytes, so a cue dubbed with the wrong voice shows up when WAV files are compared.
  const double frequency = call.voiceID == kBasil ? 330 : call.voiceID == kGuestVoice ? 550 : 220;
  std::string pcm;
  // At 44100 samples per second this is 0.5 s, shorter than the shortest cue (1 s), so no clip
  // overruns and every cue starts on time in the dub.
  for (int i = 0; i < 22050; i++) {
    const auto s =
        static_cast<int16_t>(8000 * std::sin(2 * std::acos(-1.0) * frequency * i / 44100.0));
    // Samples go out low byte first. Casting to unsigned before the shift yields the plain high
    // byte of a negative sample: -2 is 0xFFFE and becomes FE, FF.
    pcm += static_cast<char>(static_cast<uint16_t>(s) & 0xFF);
    pcm += static_cast<char>(static_cast<uint16_t>(s) >> 8);
  }
  return {200, pcm};
}

// A body without "text" gives an empty string, which fails the comparison in the test; a body that
// is not JSON throws.
std::string calledText(const TTSCall& call) {
  return nlohmann::json::parse(call.body).value("text", "");
}

// The constructor leaves talk.vtt and voices.map in the scratch folder for each test. The
// conversion is checked with EXPECT because the ASSERT macros cannot be used in a constructor.
struct SpeakersTest : kit::testing::DubcastTest {
  SpeakersTest() {
    tts.setResponder(voiceTone);
    // HOME points here and the folder starts empty, so the key file of whoever runs the tests
    // cannot change a result.
    std::filesystem::create_directories(dir.file("home"));
    dir.write("talk.txt", kTranscript);
    const ToolRun converted = runTool(
        "cuesmith", {"-input=talk.txt", "-output=talk.vtt", "-speakers"}, {.cwd = dir.path});
    EXPECT_EQ(converted.status, 0) << converted.out;
    // The map also exercises a comment line and a comment after a value. "Speaker" is left out on
    // purpose, so that cue falls back to the default voice, Cobalt.
    dir.write("voices.map", "# the talk's two speakers\nAnna = Basil\nBen = " +
                                std::string(kGuestVoice) + "  # our guest\n");
  }

  // With a key unless `key` is false; the service on 127.0.0.1 either way.
  // The key file is looked for in HOME.
  ToolRun dubcast(const std::vector<std::string>& args, bool withKey = true) const {
    kit::testing::EnvChanges env = {{"HOME", dir.file("home")}};
    if (!withKey) env["ELEVENLABS_API_KEY"] = std::nullopt;
    return DubcastTest::dubcast(args, env);
  }
};

TEST_F(SpeakersTest, EachSpeakerIsDubbedWithItsMappedVoice) {
  const std::vector<std::string> mapped = {"--vtt", "talk.vtt", "--voice-map", "voices.map",
                                           "-t",    "cache",    "-o",          "mapped.wav"};
  // The dry run comes first, while the cache is still empty: it must name speaker and voice for
  // the cues without sending a request.
  std::vector<std::string> dry = mapped;
  dry.push_back("-n");
  ToolRun run = dubcast(dry);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(
      run.out.contains("  Duration: 1s\n  Speaker: Speaker\n  Voice: Cobalt\n"
                       "  Text: Welcome to the show.\n"))
      << run.out;
  EXPECT_TRUE(
      run.out.contains("  Speaker: Anna\n  Voice: Basil\n  Text: Good morning, everyone.\n"));
  // The unnamed last cue is listed under Ben, which shows that a speaker carries over to following
  // cues without a name.
  EXPECT_TRUE(run.out.contains("  Speaker: Ben\n  Voice: " + std::string(kGuestVoice) +
                               "\n  Text: Shall we start?\n"));
  EXPECT_TRUE(tts.calls().empty());

  // One clip at a time, so that the requests come in cue order.
  std::vector<std::string> oneByOne = mapped;
  oneByOne.insert(oneByOne.end(), {"--jobs", "1"});
  run = dubcast(oneByOne);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const auto calls = tts.calls();
  // This has to be an ASSERT, since the loop below indexes four calls.
  ASSERT_EQ(calls.size(), 4u);
  const std::pair<std::string, std::string> want[] = {
      {kCobalt, "Welcome to the show."},
      {kBasil, "Good morning, everyone."},
      {kGuestVoice, "Thank you, Anna."},
      {kGuestVoice, "Shall we start?"},
  };
  for (size_t i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(calls[i].voiceID, want[i].first);
    EXPECT_EQ(calledText(calls[i]), want[i].second);
  }
  EXPECT_TRUE(run.out.contains(
      "in pcm_44100 format using voice Basil (speaker Anna)... Good morning, everyone.\n"));
  EXPECT_TRUE(run.out.contains(
      "in pcm_44100 format using voice Cobalt (speaker Speaker)... Welcome to the show.\n"));

  // A second run finds every clip.
  run = dubcast(mapped);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  // The fake's call list grows over the whole test, so an unchanged count of 4 means this run sent
  // nothing.
  EXPECT_EQ(tts.calls().size(), 4u);

  // The single-voice runs of the same talk make the same clips: with all of
  // them cached, the mapped run sends nothing and its dub is, cue by cue,
  // the single-voice dub of the cue's voice.
  std::map<std::string, std::string> singleVoice;
  // The loop variable is a std::string, not the literal's pointer, so that voice + ".wav"
  // concatenates. A fresh cache folder, "shared", makes these runs produce their own clips instead
  // of reusing those in "cache".
  for (const std::string voice : {"Cobalt", "Basil", kGuestVoice}) {
    run = dubcast({"--vtt", "talk.vtt", "--voice", voice, "-t", "shared", "-o", voice + ".wav"});
    ASSERT_EQ(run.status, 0) << run.out;
    singleVoice[voice] = dir.read(voice + ".wav");
  }
  // Taken after the single-voice runs, so the check below counts just the mapped run's requests.
  const size_t requests = tts.calls().size();
  // The map file and the option are combined here, and "Speaker" is now mapped by name to the
  // voice it had by default. The dub must therefore equal mapped.wav byte for byte.
  run = dubcast({"--vtt", "talk.vtt", "--voice-map", "voices.map", "--speaker-voice",
                 "Speaker=Cobalt", "-t", "shared", "-o", "shared.wav"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(tts.calls().size(), requests);
  const std::string dub = dir.read("shared.wav");
  EXPECT_EQ(dub, dir.read("mapped.wav"));
  // Start second of each cue and the voice expected there; the names must match the keys of
  // singleVoice.
  const std::pair<double, std::string> cues[] = {
      {0, "Cobalt"}, {1, "Basil"}, {4, kGuestVoice}, {7, kGuestVoice}};
  // A 44-byte WAV header, then 9 s of 16-bit mono at 88200 bytes per second: 793844 bytes. Checked
  // before the slicing, which relies on these offsets.
  ASSERT_EQ(dub.size(), 44 + 9 * 88200u);
  for (size_t i = 0; i < 4; i++) {
    SCOPED_TRACE(cues[i].second);
    // The cue at 4 s, for example, starts at byte 44 + 352800 = 352844. Its slice runs to the next
    // cue's start, or to the end of the file, so the silence after the clip is compared too.
    const auto from = 44 + static_cast<size_t>(cues[i].first * 88200);
    const size_t to = i + 1 < 4 ? 44 + static_cast<size_t>(cues[i + 1].first * 88200) : dub.size();
    EXPECT_EQ(dub.substr(from, to - from), singleVoice[cues[i].second].substr(from, to - from));
  }
}

// Anna gets Cobalt by name and Ben by raw ID. Both must find the clips of the plain run, so a
// clip's identity may not depend on how its voice was written.
TEST_F(SpeakersTest, MappingEverySpeakerToTheDefaultVoiceKeepsTheClipsAndTheDub) {
  ToolRun run = dubcast({"--vtt", "talk.vtt", "-t", "cache", "-o", "plain.wav"});
  ASSERT_EQ(run.status, 0) << run.out;
  ASSERT_EQ(tts.calls().size(), 4u);
  run = dubcast({"--vtt", "talk.vtt", "--speaker-voice", "Anna=Cobalt", "--speaker-voice",
                 "Ben=" + std::string(kCobalt), "-t", "cache", "-o", "mapped.wav"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(tts.calls().size(), 4u);
  EXPECT_EQ(dir.read("mapped.wav"), dir.read("plain.wav"));
}

TEST_F(SpeakersTest, OfflineAndServiceVoicesMixAndOnlyAServiceVoiceNeedsTheKey) {
  // Ben speaks with the service's voice, and no key is in reach: the run
  // stops before any clip is made.
  const std::vector<std::string> mixed = {"--vtt",
                                          "talk.vtt",
                                          "--voice",
                                          "espeak:en",
                                          "--speaker-voice",
                                          "Anna=espeak:en",
                                          "--speaker-voice",
                                          "Ben=Basil",
                                          "-t",
                                          "cache",
                                          "-o",
                                          "out.wav"};
  ToolRun run = dubcast(mixed, false);
  EXPECT_EQ(run.status, 1);
  // Segment 3 is Ben's first cue. The message must name the voice, the speaker and both places
  // searched for a key.
  EXPECT_EQ(run.out,
            "the service voice Basil (speaker Ben) of segment 3 needs an API key: "
            "failed to read API key file: open " +
                kit::testing::shownPath(dir.file("home/.elevenlabs.io")) +
                ": no such file or directory; the key is "
                "looked for in ELEVENLABS_API_KEY, then in the key file " +
                kit::testing::shownPath(dir.file("home/.elevenlabs.io")) +
                " (--key-file), and an offline voice (--voice espeak:<voice>) "
                "needs none\n");
  EXPECT_TRUE(tts.calls().empty());
  // is_empty throws if the folder is absent, so the cache folder is expected to exist here. Being
  // empty, it shows that not even the offline clips of segments 1 and 2 were made.
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("cache")));

  // Where Ben does not speak, nothing needs the key.
  dir.write("anna.vtt",
            "WEBVTT\n\n00:00.000 --> 00:02.000\n<v Anna>Good morning.\n\n"
            "00:02.000 --> 00:04.000\nWelcome.\n");
  std::vector<std::string> annaOnly = mixed;
  // Index 1 is the value after --vtt, so the order of the first two entries in `mixed` matters.
  annaOnly[1] = "anna.vtt";
  run = dubcast(annaOnly, false);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(run.out.starts_with(
      "Warning: the voice map names speaker \"Ben\", who speaks no cue of the input\n"));
  EXPECT_TRUE(run.out.contains("using voice espeak:en (speaker Anna)... Good morning.\n"));
  EXPECT_TRUE(tts.calls().empty());

  // With the key, the offline and the service voices share the run.
  run = dubcast(mixed);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  // Segments 1 and 2 are spoken offline, which leaves Ben's two cues for the service; the earlier
  // runs in this test sent nothing.
  ASSERT_EQ(tts.calls().size(), 2u);
  EXPECT_EQ(tts.calls()[0].voiceID, kBasil);
  EXPECT_EQ(calledText(tts.calls()[1]), "Shall we start?");
}

TEST_F(SpeakersTest, AMistakeInTheMapStopsTheRunBeforeAnythingIsMade) {
  // The rows cover a malformed map line, an unknown voice name, a malformed option beside a good
  // map, and an offline voice that espeak lacks.
  const struct {
    std::string map;
    std::vector<std::string> options;
    std::string error;
  } cases[] = {
      {"Anna = Basil\nBen: Juniper\n",
       {},
       "invalid voice map voices.map: line 2: expected Name = Voice"},
      {"Anna = Basill\n",
       {},
       "invalid voice map voices.map: line 1: unknown voice \"Basill\" (use Amber, Basil, Cobalt, "
       "Juniper, a voice ID of 20 letters and digits, or espeak:<voice>)"},
      {"Anna = Basil\n",
       {"--speaker-voice", "Ben"},
       "invalid --speaker-voice \"Ben\": expected Name = Voice"},
      {"Anna = espeak:no-such-voice\n",
       {},
       "invalid voice for speaker \"Anna\": unknown espeak voice \"no-such-voice\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // Replaces the map written by the fixture's constructor.
    dir.write("voices.map", c.map);
    std::vector<std::string> args = {"--vtt", "talk.vtt", "--voice-map", "voices.map",
                                     "-t",    "cache",    "-o",          "out.wav"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun run = dubcast(args);
    EXPECT_EQ(run.status, 1);
    // The error is expected alone on standard output, and again on standard error after "Error: ",
    // where more text may follow.
    EXPECT_EQ(run.out, c.error + "\n");
    EXPECT_TRUE(run.err.starts_with("Error: " + c.error + "\n"));
    // The cases share one scratch folder, so a file left by one case would also fail the later
    // ones. Unlike the missing key, these mistakes must be found before the cache folder is
    // created.
    EXPECT_FALSE(std::filesystem::exists(dir.file("cache")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.wav")));
  }
  EXPECT_TRUE(tts.calls().empty());
}

}  // namespace
