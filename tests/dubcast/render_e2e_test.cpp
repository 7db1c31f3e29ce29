// Whole dubbing runs against a fake speech service: clips placed on the
// timeline, padding, regeneration at higher speeds, the clip cache, and the
// output file checked sample by sample.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/dubcast/dubcast_test.h"
#include "tests/support/fake_speech_service.h"
#include "tests/support/run_tool.h"
#include "tests/support/scratch.h"
#include "tests/support/test_wav.h"

namespace {

using kit::testing::FakeTTS;
using kit::testing::runTool;
using kit::testing::ScratchDir;
using kit::testing::ToolOptions;
using kit::testing::ToolRun;
using kit::testing::TTSCall;
using kit::testing::TTSReply;

constexpr size_t kTrailingSilence = 3000;  // trimmed off every clip

// Speech-like 16-bit samples: a voiced tone under a syllable envelope whose
// last sample is loud, then `silence` zero samples.
std::vector<int16_t> speechSamples(size_t samples, size_t silence = 0) {
  std::vector<int16_t> pcm(samples + silence, 0);
  const double pi = std::acos(-1.0);
  for (size_t i = 0; i < samples; i++) {
    const double t = static_cast<double>(i) / 44100.0;
    const double envelope =
        0.55 + 0.4 * std::sin(2 * pi * 4.0 * t);  // about four syllables a second
    const double voice = std::sin(2 * pi * 140.0 * t) + 0.5 * std::sin(2 * pi * 280.0 * t);
    pcm[i] = static_cast<int16_t>(9000.0 * envelope * voice);
  }
  if (samples > 0 && std::abs(pcm[samples - 1]) < 1000) pcm[samples - 1] = 5000;
  return pcm;
}

std::string pcmBytes(const std::vector<int16_t>& samples) {
  std::string bytes;
  for (const int16_t s : samples) {
    bytes += static_cast<char>(static_cast<uint16_t>(s) & 0xFF);
    bytes += static_cast<char>(static_cast<uint16_t>(s) >> 8);
  }
  return bytes;
}

// What the speech service was asked for.
struct Asked {
  std::string text, previousText, nextText;
  double speed = 1;
};

Asked asked(const TTSCall& call) {
  const auto body = nlohmann::json::parse(call.body);
  Asked a{body.value("text", ""), body.value("previous_text", ""), body.value("next_text", "")};
  if (body.contains("voice_settings")) a.speed = body["voice_settings"].value("speed", 0.0);
  return a;
}

// Each text is spoken in a scripted number of samples at speed 1, fewer at
// higher speeds, and followed by silence.
struct SpeechScript {
  std::map<std::string, size_t> samplesAtSpeed1;

  TTSReply operator()(const TTSCall& call) const {
    const Asked a = asked(call);
    const auto found = samplesAtSpeed1.find(a.text);
    const size_t base = found == samplesAtSpeed1.end() ? 4410 : found->second;
    const auto length = static_cast<size_t>(std::llround(static_cast<double>(base) / a.speed));
    return {200, pcmBytes(speechSamples(length, kTrailingSilence))};
  }
};

// A stored sample goes one step toward zero at each save: once as a clip,
// once in the output.
int16_t twoStepsTowardZero(int16_t s) {
  return static_cast<int16_t>(s > 1 ? s - 2 : s < -1 ? s + 2 : 0);
}

std::vector<int16_t> readOutput(const std::string& path) {
  return kit::testing::pcm16Samples(path);
}

struct Placed {
  size_t start;
  size_t length;
};

std::vector<int16_t> expectedOutput(size_t total, const std::vector<Placed>& clips) {
  std::vector<int16_t> out(total, 0);
  for (const Placed& clip : clips) {
    const auto speech = speechSamples(clip.length);
    for (size_t m = 0; m < clip.length; m++) out[clip.start + m] = twoStepsTowardZero(speech[m]);
  }
  return out;
}

struct RenderTest : kit::testing::DubcastTest {
  SpeechScript speech;
  std::string cache = dir.file("cache");

  RenderTest() {
    tts.setResponder([this](const TTSCall& call) { return speech(call); });
  }

  ToolRun dubcast(std::vector<std::string> args) const {
    args.insert(args.end(), {"-t", cache});
    return DubcastTest::dubcast(args);
  }

  std::vector<double> requestedSpeeds() const {
    std::vector<double> speeds;
    for (const TTSCall& call : tts.calls()) speeds.push_back(asked(call).speed);
    return speeds;
  }
};

TEST_F(RenderTest, ClipsOnTimeStartAtTheirCues) {
  dir.write("talk.vtt",
            "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nOne\n\n00:00:03.234 --> 00:00:04.000\nTwo\n");
  speech.samplesAtSpeed1 = {{"One", 30000}, {"Two", 20000}};
  const ToolRun run = dubcast({"-v", "talk.vtt", "-o", "out.wav", "-p", "500ms"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(tts.calls().size(), 2u);
  EXPECT_TRUE(run.out.contains("Mixing audio segments...\n"));
  EXPECT_TRUE(
      run.out.contains("Segment 2 (text = Two) was supposed to start at 142619/3.234s-4s.\n"));
  EXPECT_FALSE(run.out.contains("delayed"));
  EXPECT_TRUE(run.out.ends_with(
      "Created mixed audio file: out.wav\n"
      "Summary: out.wav, 4.5s long; clips: 0 from the local cache, 0 from S3, 2 synthesised; 0 "
      "pushed back, largest delay 0s\n"))
      << run.out;
  EXPECT_EQ(readOutput(dir.file("out.wav")),
            expectedOutput(4500 * 441 / 10, {{44100, 30000}, {142619, 20000}}));
}

TEST_F(RenderTest, LateClipsArePushedBackByAFifthOfThePause) {
  // Clip one runs 3 s past a 0.5 s cue; the subtitles pause 1.5 s before
  // cue two, so clip two follows clip one after 300ms (13230 samples).
  // Cue three follows a 0.7 s pause: 140ms, 6173 samples.
  dir.write("talk.vtt",
            "WEBVTT\n\n00:00.000 --> 00:00.500\nOne\n\n00:02.000 --> 00:02.500\nTwo\n\n"
            "00:03.200 --> 00:04.000\nThree\n");
  speech.samplesAtSpeed1 = {{"One", 132300}, {"Two", 10000}, {"Three", 10000}};
  const ToolRun run = dubcast({"-v", "talk.vtt", "-o", "out.wav", "-p", "4s"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(
      run.out.contains("We're running late, so let's put a gap of 300ms instead of 1.5s\n"
                       "Segment 2 (text = Two) was supposed to start at 88200/2s-2.5s.\n"
                       "Segment 2 delayed by 1.3s to avoid collision\n"
                       "So it actually went from  145530 - 155530 (226.757369ms) instead "
                       "of (500ms)\n"));
  EXPECT_TRUE(run.out.contains("a gap of 140ms instead of 700ms\n"));
  const size_t three = 155530 + 6173;
  EXPECT_EQ(readOutput(dir.file("out.wav")),
            expectedOutput(8 * 44100, {{0, 132300}, {145530, 10000}, {three, 10000}}));
}

TEST_F(RenderTest, AutoPadPrintsThePaddingThatFitsTheLastClip) {
  dir.write("talk.vtt", "WEBVTT\n\n00:01.000 --> 00:02.000\nLong one\n");
  speech.samplesAtSpeed1 = {{"Long one", 3 * 44100 + 441}};  // ends at 4.01 s
  const ToolRun run = dubcast({"-v", "talk.vtt", "-o", "out", "--autopad"});
  ASSERT_EQ(run.status, 0) << run.out;
  // 4.01 s - 2 s + 500ms.
  EXPECT_TRUE(
      run.out.contains("Calculating required padding automatically...\n"
                       "Using automatically calculated padding of 2.51s\n"));
  EXPECT_EQ(readOutput(dir.file("out.wav")),
            expectedOutput(static_cast<size_t>(4.51 * 44100), {{44100, 3 * 44100 + 441}}));
}

TEST_F(RenderTest, ManualPaddingThatIsTooShortFails) {
  dir.write("talk.vtt", "WEBVTT\n\n00:00.000 --> 00:01.000\nOne\n\n00:01.500 --> 00:02.000\nTwo\n");
  speech.samplesAtSpeed1 = {{"One", 2 * 44100}, {"Two", 4410}};
  // Clip two starts 100ms after clip one's 2 s and ends at 2.2 s.
  const ToolRun into = dubcast({"-v", "talk.vtt", "-o", "out.wav", "-p", "150ms"});
  EXPECT_EQ(into.status, 1);
  EXPECT_TRUE(into.out.ends_with(
      "failed to mix audio: segment 2 exceeds output duration while mixing. You need "
      "approximately 550ms of additional padding. Current padding: 150ms, Total needed: "
      "700ms\n"))
      << into.out;
  const ToolRun past = dubcast({"-v", "talk.vtt", "-o", "out.wav"});
  EXPECT_EQ(past.status, 1);
  EXPECT_TRUE(past.out.ends_with(
      "failed to mix audio: segment 2 would exceed output duration (even with current "
      "padding). You need approximately 700ms of additional padding. Current padding: 0s, "
      "Total needed: 700ms\n"))
      << past.out;
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.wav")));
  EXPECT_EQ(tts.calls().size(), 2u);  // the second run found both clips in the cache
}

TEST_F(RenderTest, LimitEndsTheOutputAfterTheLastKeptCueAndFilesWithoutCuesAreRefused) {
  dir.write("talk.vtt",
            "WEBVTT\n\n00:01.000 --> 00:02.000\nOne\n\n00:03.000 --> 00:04.000\nTwo\n\n"
            "00:09.000 --> 00:10.000\nThree\n");
  const ToolRun limited =
      dubcast({"-v", "talk.vtt", "-o", "limited.wav", "-l", "1", "-p", "500ms"});
  ASSERT_EQ(limited.status, 0) << limited.out;
  ASSERT_EQ(tts.calls().size(), 1u);
  EXPECT_EQ(asked(tts.calls()[0]).nextText, "");  // the next planned segment's text: none
  // Cue one ends at 2 s, and the padding follows it: cues two and three
  // are not part of the output.
  EXPECT_EQ(readOutput(dir.file("limited.wav")), expectedOutput(2500 * 441 / 10, {{44100, 4410}}));
  EXPECT_TRUE(limited.out.contains("Summary: limited.wav, 2.5s long;")) << limited.out;

  dir.write("empty.vtt", "WEBVTT\n");
  for (const char* padding : {"-p1.5s", "-a"}) {
    const ToolRun empty = dubcast({"-v", "empty.vtt", "-o", "empty.wav", padding});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.out, "no cues found in empty.vtt\n");
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("empty.wav")));
  EXPECT_EQ(tts.calls().size(), 1u);
}

TEST_F(RenderTest, AutoSpeedRegeneratesFasterUntilTheCeiling) {
  dir.write("talk.vtt",
            "WEBVTT\n\n00:00.000 --> 00:01.000\nOne\n\n00:01.000 --> 00:02.000\nTwo\n\n"
            "00:02.000 --> 00:03.000\nThree\n");
  // Two fits at 1.1 (1.09 s / 1.1 < 1 s); Three never fits.
  speech.samplesAtSpeed1 = {{"One", 40000}, {"Two", 48069}, {"Three", 60000}};
  const ToolRun run = dubcast({"-v", "talk.vtt", "-o", "out.wav", "--autospeed", "-p", "2s"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(requestedSpeeds(), (std::vector<double>{1, 1, 1, 1.1, 1.1, 1.2}));
  const auto calls = tts.calls();
  EXPECT_EQ(asked(calls[3]).text, "Two");
  EXPECT_EQ(asked(calls[4]).text, "Three");
  EXPECT_EQ(asked(calls[4]).previousText, "Two");
  EXPECT_TRUE(run.out.contains("Segment 2 needs to be regenerated with speed 1.1\n"));
  EXPECT_TRUE(run.out.contains("Segment 3 needs to be regenerated with speed 1.1\n"));
  EXPECT_TRUE(run.out.contains("Segment 3 needs to be regenerated with speed 1.2\n"));
  EXPECT_TRUE(run.out.ends_with(
      "failed to mix audio: segment 3 duration 1.133786848s exceeds required duration 1s; "
      "needs to be regenerated with autospeed\n"))
      << run.out;

  // At the ceiling already: no regeneration.
  const ToolRun fast =
      dubcast({"-v", "talk.vtt", "-o", "out.wav", "--autospeed", "-S", "1.2", "-p", "2s"});
  EXPECT_EQ(fast.status, 1);
  EXPECT_FALSE(fast.out.contains("regenerated with speed"));
  EXPECT_TRUE(fast.out.ends_with(
      "failed to mix audio: segment 3 duration 1.133786848s exceeds required duration 1s; "
      "needs to be regenerated with autospeed\n"))
      << fast.out;
}

TEST_F(RenderTest, OneTextWithAutoSpeedCannotFitItsHundredMilliseconds) {
  speech.samplesAtSpeed1 = {{"Hello there", 20000}};
  const ToolRun run = dubcast({"--say", "Hello there", "-o", "out.wav", "--autospeed"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(requestedSpeeds(), (std::vector<double>{1, 1.1, 1.2}));
  EXPECT_TRUE(run.out.contains("Segment 1 needs to be regenerated with speed 1.2\n"));
  EXPECT_TRUE(
      run.out.ends_with("exceeds required duration 100ms; needs to be regenerated "
                        "with autospeed\n"));
}

TEST_F(RenderTest, ASpeedOutsideTheServicesRangeIsRefusedBeforeAnyRequest) {
  const std::pair<std::string, std::string> cases[] = {
      {"nan", "invalid --speed NaN: use a number above 0"},
      {"2",
       "invalid --speed 2: the service voice Cobalt speaks at 0.7 to 1.2 (an espeak voice takes "
       "any speed above 0)"},
  };
  for (const auto& [speed, message] : cases) {
    const ToolRun run = dubcast({"--say", "Hi", "-o", "out.wav", "--autospeed", "-S", speed});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, message + "\n");
  }
  EXPECT_TRUE(tts.calls().empty());
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.wav")));
}

TEST_F(RenderTest, ASecondRunTakesEveryClipFromTheCache) {
  dir.write("talk.vtt", "WEBVTT\n\n00:01.000 --> 00:02.000\nOne\n\n00:03.000 --> 00:04.000\nTwo\n");
  ASSERT_EQ(dubcast({"-v", "talk.vtt", "-o", "first.wav"}).status, 0);
  EXPECT_EQ(tts.calls().size(), 2u);
  const ToolRun again = dubcast({"-v", "talk.vtt", "-o", "second.wav"});
  ASSERT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(tts.calls().size(), 2u);
  EXPECT_EQ(kit::testing::readAll(dir.file("first.wav")),
            kit::testing::readAll(dir.file("second.wav")));
}

TEST_F(RenderTest, OutputNamesWithoutAnExtensionGetAWavExtension) {
  const std::pair<std::string, std::string> cases[] = {
      {"talk", "talk.wav"}, {"loud.WAV", "loud.WAV"}, {"a", "a.wav"}, {"x.wav", "x.wav"}};
  for (const auto& [name, file] : cases) {
    SCOPED_TRACE(name);
    const ToolRun run = dubcast({"--say", "Hi", "-o", name});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(
        run.out.contains("Created mixed audio file: " + file + "\nSummary: " + file + ", "));
    EXPECT_TRUE(std::filesystem::exists(dir.file(file)));
  }
}

TEST_F(RenderTest, AnOutputThatCannotBeMadeIsRefusedBeforeAnySynthesis) {
  dir.write("talk.vtt", "WEBVTT\n\n00:01.000 --> 00:02.000\nOne\n");
  // A 16-bit WAV file at 44100 samples per second holds 13h31m35.77s: the
  // last cue ends within it, but not with the 500ms automatic padding adds.
  dir.write("long.vtt",
            "WEBVTT\n\n00:01.000 --> 00:02.000\nOne\n\n"
            "13:31:35.000 --> 13:31:35.500\nLast\n");
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-v", "talk.vtt", "-o", "out.wav", "-p", "-3s"},
       "the output length would be negative: the subtitles end at 2s and the padding is -3s"},
      {{"-v", "long.vtt", "-o", "out.wav", "--autopad"},
       "the output would be longer than a WAV file can hold (4 GiB): the subtitles end at "
       "13h31m35.5s and the padding is 500ms"},
      {{"-v", "talk.vtt", "-o", "missing/out"},
       "failed to save output file: the directory missing does not exist"},
      {{"-v", "talk.vtt", "-o", "talk.vtt/out"},
       "failed to save output file: talk.vtt is not a directory"},
      {{"-v", "talk.vtt", "-o", "taken.wav"},
       "the output taken.wav is a folder: name the file to write, such as " +
           kit::testing::shownPath("taken.wav/dubbed.wav")},
  };
  std::filesystem::create_directory(dir.file("taken.wav"));
  // No new file can be made in /sys, whoever runs the test.
  const ToolRun sys = dubcast({"-v", "talk.vtt", "-o", "/sys/out.wav"});
  EXPECT_EQ(sys.status, 1);
  EXPECT_TRUE(sys.out.starts_with("failed to save output file: cannot write in the directory " +
                                  kit::testing::shownPath("/sys") + ": "))
      << sys.out;
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(message);
    const ToolRun run = dubcast(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, message + "\n");
  }
  EXPECT_TRUE(tts.calls().empty());
  EXPECT_TRUE(std::filesystem::is_empty(cache));
}

}  // namespace
