// Clips fitted by stretching: a clip longer than its cue is made faster,
// its pitch kept, up to --max-stretch; what still overruns pushes the next
// clip back; with --autospeed the clip is made again faster first.
#include <gtest/gtest.h>

#include <cmath>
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
using kit::testing::shownPath;
using kit::testing::ToolOptions;
using kit::testing::ToolRun;
using kit::testing::TTSCall;
using kit::testing::TTSReply;

// Samples per second, kept as a double so that divisions by it and products with seconds stay in
// floating point.
constexpr double kRate = 44100;
constexpr double kPitch = 440;

// A text's clip: a 440 Hz tone of a scripted length at speed 1 (shorter at
// higher speeds), then silence.
struct ToneScript {
  // Keyed by the cue's exact text. A text missing here makes at() throw instead of yielding a clip
  // of some default length.
  std::map<std::string, double> secondsAtSpeed1;

  TTSReply operator()(const TTSCall& call) const {
    const auto body = nlohmann::json::parse(call.body);
    double speed = 1;
    if (body.contains("voice_settings")) speed = body["voice_settings"].value("speed", 1.0);
    // A speed missing from the request counts as 1. A 1.5 s text at speed 1.2 gives 1.25 s, or
    // 55125 samples.
    const double seconds = secondsAtSpeed1.at(body.value("text", "")) / speed;
    std::string pcm;
    const auto samples = static_cast<size_t>(std::llround(seconds * kRate));
    // The 3000 silent samples, about 68 ms, make the clip longer than its tone. The tests still
    // expect the tone's length in the messages (1.2s), so trailing silence must not count towards
    // the overrun.
    for (size_t i = 0; i < samples + 3000; i++) {
      const double x =
          i < samples ? std::sin(2 * std::acos(-1.0) * kPitch * static_cast<double>(i) / kRate) : 0;
      const auto s = static_cast<int16_t>(10000 * x);
      pcm += static_cast<char>(static_cast<uint16_t>(s) & 0xFF);
      pcm += static_cast<char>(static_cast<uint16_t>(s) >> 8);
    }
    return {200, pcm};
  }
};

// The sounding stretch of the output from `from` on: up to the last
// sample above a whisper before 1000 quiet samples or the end.
struct Sound {
  // Sample indexes; end is one past the last loud sample, so end - start is the length.
  size_t start = 0, end = 0;
  double frequency = 0;  // from the zero crossings of its middle half
};

// Tests call this again with the previous sound's end to find the next clip. If nothing sounds
// after `from`, start and end both equal the sample count and the frequency is NaN, which fails
// any EXPECT_NEAR.
Sound soundAt(const std::vector<int16_t>& samples, size_t from) {
  Sound sound{from, from};
  while (sound.start < samples.size() && std::abs(samples[sound.start]) <= 100) sound.start++;
  sound.end = sound.start;
  // The limit moves along with sound.end, so the scan goes on until 1000 samples in a row are
  // quiet. A 440 Hz tone crosses zero about every 50 samples and so never ends the scan by itself.
  for (size_t i = sound.start; i < samples.size() && i < sound.end + 1000; i++) {
    if (std::abs(samples[i]) > 100) sound.end = i + 1;
  }
  // Measuring the middle half keeps the edges of the clip out of the pitch. For a sound from 44100
  // to 88200 this is 55125 to 77175, half a second.
  const size_t a = sound.start + (sound.end - sound.start) / 4;
  const size_t b = sound.start + (sound.end - sound.start) * 3 / 4;
  size_t crossings = 0;
  for (size_t i = a + 1; i < b; i++) crossings += (samples[i - 1] < 0) != (samples[i] < 0);
  // A tone crosses zero twice per cycle, so 440 crossings in 0.5 s give 440 / 2 / 0.5 = 440 Hz.
  sound.frequency = static_cast<double>(crossings) / 2 / (static_cast<double>(b - a) / kRate);
  return sound;
}

struct StretchTest : kit::testing::DubcastTest {
  ToneScript script;

  StretchTest() {
    // Captures this instead of a copy of the script, because the tests fill in the lengths after
    // the constructor has run.
    tts.setResponder([this](const TTSCall& call) { return script(call); });
  }

  // Runs within one test share this cache folder, so a later run can reuse the clips and stretches
  // of an earlier one.
  ToolRun dubcast(std::vector<std::string> args) const {
    args.insert(args.end(), {"-t", "cache"});
    return DubcastTest::dubcast(args);
  }
};

// A 1.2 s clip in a 1 s cue needs 1.2 / 1 = 1.20x, below the default cap of 1.25x, so it fits
// completely.
TEST_F(StretchTest, AClipLongerThanItsCueIsStretchedToFitWithItsPitchKept) {
  dir.write("talk.vtt", "WEBVTT\n\n00:01.000 --> 00:02.000\nLong\n");
  script.secondsAtSpeed1 = {{"Long", 1.2}};
  ToolRun run = dubcast({"-v", "talk.vtt", "-o", "out.wav", "--fit", "stretch", "-p", "1s"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(run.out.contains("Stretching segment 1/1 by 1.20x to fit 1s (1.2s long): " +
                               shownPath("cache/")))
      << run.out;
  EXPECT_TRUE(
      run.out.contains("Created mixed audio file: out.wav\n"
                       "Stretched 1 of 1 clips (at most 1.20x); 0 still too long and "
                       "pushed back\nSummary: out.wav, "));
  const Sound sound = soundAt(kit::testing::pcm16Samples(dir.file("out.wav")), 0);
  EXPECT_EQ(sound.start, 44100u);
  EXPECT_NEAR(static_cast<double>(sound.end - sound.start), kRate, 0.01 * kRate);
  // Simply playing the samples faster would raise the tone to 440 * 1.2 = 528 Hz, far outside this
  // 1% tolerance.
  EXPECT_NEAR(sound.frequency, kPitch, 0.01 * kPitch);

  // The stretched clip is cached: a rerun makes nothing and dubs the same.
  const std::string first = dir.read("out.wav");
  run = dubcast({"-v", "talk.vtt", "-o", "out.wav", "--fit", "stretch", "-p", "1s"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(
      run.out.contains("Using cached stretch of segment 1/1 by 1.20x: " + shownPath("cache/")));
  // Still the first run's single request: the rerun reused the service's clip as well as its
  // stretch.
  EXPECT_EQ(tts.calls().size(), 1u);
  EXPECT_EQ(dir.read("out.wav"), first);

  run = dubcast({"-v", "talk.vtt", "-o", "out.wav", "--fit", "stretch", "-n"});
  EXPECT_TRUE(run.out.contains("  Duration: 1s\n  Stretch: 1.20x (clip 1.2s, room 1s)\n"))
      << run.out;

  // Without --fit stretch the clip keeps its length, as it always has.
  run = dubcast({"-v", "talk.vtt", "-o", "plain.wav", "-p", "1s"});
  ASSERT_EQ(run.status, 0) << run.out;
  // Without its first letter the word matches "Stretching", "Stretched" and "stretch" alike.
  EXPECT_FALSE(run.out.contains("tretch"));
  const Sound plain = soundAt(kit::testing::pcm16Samples(dir.file("plain.wav")), 0);
  // The tolerance of 2 samples allows for the ends of the tone, where a sample can be too quiet to
  // count; its first sample is exactly 0.
  EXPECT_NEAR(static_cast<double>(plain.end - plain.start), 1.2 * kRate, 2);
}

TEST_F(StretchTest, AClipTwiceItsRoomIsStretchedToTheCapAndPushesTheNextBack) {
  dir.write("talk.vtt",
            "WEBVTT\n\n00:01.000 --> 00:01.800\nLong\n\n00:02.000 --> 00:03.000\nShort\n");
  script.secondsAtSpeed1 = {{"Long", 2.0}, {"Short", 0.5}};
  ToolRun run = dubcast({"-v", "talk.vtt", "-o", "out.wav", "--fit=stretch", "-p", "2s"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  // The room reaches past the cue's end at 1.8 s to 40 ms before the next cue: 2.0 - 0.04 - 1.0 =
  // 0.96 s. The 2 s clip would need 2 / 0.96 = 2.08x, so the default cap of 1.25x applies.
  EXPECT_TRUE(run.out.contains(
      "Stretching segment 1/2 by 1.25x to fit 960ms (2s long), the most --max-stretch allows (it "
      "needs 2.08x): " +
      shownPath("cache/")))
      << run.out;
  EXPECT_TRUE(run.out.contains("Segment 2 delayed by"));
  EXPECT_TRUE(run.out.contains(
      "Stretched 1 of 2 clips (at most 1.25x); 1 still too long and pushed back\nSummary: "));
  const std::vector<int16_t> samples = kit::testing::pcm16Samples(dir.file("out.wav"));
  const Sound first = soundAt(samples, 0);
  EXPECT_EQ(first.start, 44100u);
  // At the cap the clip lasts 2 / 1.25 = 1.6 s, so it ends at 2.6 s, past the second cue's start
  // at 2 s.
  EXPECT_NEAR(static_cast<double>(first.end - first.start), 2 * kRate / 1.25, 0.01 * kRate * 1.6);
  EXPECT_NEAR(first.frequency, kPitch, 0.01 * kPitch);
  // The second clip follows after a fifth of the 200 ms pause.
  const Sound second = soundAt(samples, first.end);
  // The second clip therefore starts at about 2.64 s instead of 2 s.
  EXPECT_NEAR(static_cast<double>(second.start), static_cast<double>(first.end) + 0.04 * kRate, 2);

  // A cap of 2.1 lies just above the 2.08 needed, so the same cached clip now fits and nothing is
  // pushed back.
  run = dubcast(
      {"-v", "talk.vtt", "-o", "out.wav", "--fit=stretch", "--max-stretch", "2.1", "-p", "2s"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_FALSE(run.out.contains("delayed"));
  EXPECT_TRUE(run.out.contains(
      "Stretched 1 of 2 clips (at most 2.08x); 0 still too long and pushed back\nSummary: "));
  // The stretched clip ends a fifth of the pause, 40 ms, before the next cue.
  const std::vector<int16_t> fitted = kit::testing::pcm16Samples(dir.file("out.wav"));
  const Sound stretched = soundAt(fitted, 0);
  // The start at 1 s plus the room of 0.96 s.
  EXPECT_NEAR(static_cast<double>(stretched.end), 1.96 * kRate, 0.01 * kRate);
  EXPECT_NEAR(static_cast<double>(soundAt(fitted, stretched.end).start), 2 * kRate, 2);
}

TEST_F(StretchTest, AutomaticSpeedRegeneratesFirstThenStretchesWhatStillOverruns) {
  dir.write("talk.vtt", "WEBVTT\n\n00:01.000 --> 00:02.000\nLong\n");
  script.secondsAtSpeed1 = {{"Long", 1.5}};  // 1.36 s at speed 1.1, 1.25 s at 1.2
  const ToolRun run =
      dubcast({"-v", "talk.vtt", "-o", "out.wav", "--autospeed", "--fit", "stretch", "-a"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(run.out.contains("Segment 1 needs to be regenerated with speed 1.1\n"));
  EXPECT_TRUE(run.out.contains("Segment 1 needs to be regenerated with speed 1.2\n"));
  // After speed 1.2 the clip still lasts 1.25 s, and fitting 1 s takes exactly the default cap.
  // The text has no remark about --max-stretch, because the cap does not hold the clip back.
  EXPECT_TRUE(run.out.contains("Stretching segment 1/1 by 1.25x to fit 1s (1.25s long): "));
  // One request each at speeds 1, 1.1 and 1.2.
  ASSERT_EQ(tts.calls().size(), 3u);
  const Sound sound = soundAt(kit::testing::pcm16Samples(dir.file("out.wav")), 0);
  EXPECT_NEAR(static_cast<double>(sound.end - sound.start), kRate, 0.01 * kRate);
}

TEST_F(StretchTest, RefusesAnUnknownFitOrAStretchBelowOne) {
  dir.write("talk.vtt", "WEBVTT\n\n00:01.000 --> 00:02.000\nLong\n");
  // The last two rows leave out --fit stretch, so the cap must be checked even when unused. NaN
  // compares false with every number, so a check for values below 1 or above 4 would let it pass.
  // 1e308 comes back as 1e+308, since the message prints the parsed number.
  const struct {
    std::vector<std::string> options;
    std::string error;
  } cases[] = {
      {{"--fit", "squeeze"}, "invalid --fit \"squeeze\": use push or stretch"},
      {{"--fit", "stretch", "--max-stretch", "0.8"},
       "invalid --max-stretch 0.8: use a number from 1 to 4"},
      {{"--max-stretch", "NaN"}, "invalid --max-stretch NaN: use a number from 1 to 4"},
      {{"--max-stretch", "1e308"}, "invalid --max-stretch 1e+308: use a number from 1 to 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    std::vector<std::string> args = {"-v", "talk.vtt", "-o", "out.wav"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun run = dubcast(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, c.error + "\n");
  }
  // Covers all the rows: no bad option may cost a request.
  EXPECT_TRUE(tts.calls().empty());
}

}  // namespace
