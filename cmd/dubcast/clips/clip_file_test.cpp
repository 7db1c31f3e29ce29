/*
 * Checks that the 16-bit paths of measureClip and appendClip agree with the general audio
 * functions for trimming, loading and appending. The tests write clips into a scratch folder
 * through saveClip, run the code on them and compare the outcome with what the general functions
 * give. They cover each 16-bit value, quiet tails around the trimming limit and the block size,
 * and a clip shorter than its measured length.
 */
#include "cmd/dubcast/clips/clip_file.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/support/scratch.h"

namespace dubcast {
namespace {

using kit::testing::ScratchDir;

constexpr int64_t kRate = 44100;

// A failed save is recorded by EXPECT_TRUE but does not stop the test; the path is returned either
// way.
std::string saveClip(const ScratchDir& dir, const std::string& name, std::vector<double> data) {
  const std::string path = dir.file(name);
  EXPECT_TRUE(audio::saveToWAV(audio::PCMAudio{std::move(data), kRate}, path).has_value());
  return path;
}

// Every 16-bit value stored back by saveToWAV, as v * 2^-15 before the write.
std::vector<double> everyValue() {
  std::vector<double> data;
  // The counter is an int because an int16_t could not pass 32767 to end the loop.
  for (int v = std::numeric_limits<int16_t>::min(); v <= std::numeric_limits<int16_t>::max(); v++) {
    data.push_back(v / 32768.0);
  }
  return data;
}

TEST(ClipFile, QuietTestIsTrimEndSilencesForEverySixteenBitValue) {
  for (int v = std::numeric_limits<int16_t>::min(); v <= std::numeric_limits<int16_t>::max(); v++) {
    // A loud sample, the value under test and 150 zeros. The zeros alone exceed the 100-sample
    // limit, so the tail is trimmed either way: a quiet value goes with it and leaves 1 sample, a
    // loud one leaves 2.
    std::vector<double> data(152, 0.0);
    data[0] = 0.5;
    data[1] = v / 32768.0;
    const size_t kept = audio::trimEndSilence(audio::PCMAudio{std::move(data), kRate}).Data.size();
    ASSERT_EQ(isQuietSample16(static_cast<int16_t>(v)), kept == 1) << v;
  }
}

TEST(ClipFile, CopiedSamplesEqualTheSampleConversionForEveryValue) {
  ScratchDir dir;
  // A clip ending loud, so that nothing of it is trimmed.
  std::vector<double> data = everyValue();
  data.push_back(0.5);
  const std::string clip = saveClip(dir, "clip.wav", data);
  const auto measured = [&] {
    audio::PCMAudio buffer;
    return measureClip(clip, buffer);
  }();
  ASSERT_TRUE(measured.has_value()) << measured.error().message;
  ASSERT_EQ(measured->length, static_cast<int64_t>(data.size()));

  auto copied = audio::createWav(dir.file("copied.wav"), kRate, data.size());
  ASSERT_TRUE(copied.has_value());
  audio::PCMAudio buffer;
  ASSERT_TRUE(appendClip(*copied, clip, measured->length, 1.0, buffer).has_value());
  ASSERT_TRUE(audio::finishWav(*copied).has_value());

  const auto loaded = audio::loadPCMAudio(clip);
  ASSERT_TRUE(loaded.has_value());
  auto converted = audio::createWav(dir.file("converted.wav"), kRate, data.size());
  ASSERT_TRUE(converted.has_value());
  ASSERT_TRUE(audio::appendSamples(*converted, loaded->Data).has_value());
  ASSERT_TRUE(audio::finishWav(*converted).has_value());
  // Compares the whole files, headers included.
  EXPECT_TRUE(dir.read("copied.wav") == dir.read("converted.wav"));
}

TEST(ClipFile, MeasuredLengthIsTheTrimmedLength) {
  ScratchDir dir;
  // The limit of 0.001 lies between the two values: 32 / 32768 is about 0.00098 and 33 / 32768
  // about 0.00101.
  const double quiet = 32 / 32768.0;  // the loudest quiet value
  const double loud = 33 / 32768.0;   // the quietest loud one
  struct Case {
    const char* name;
    size_t sound;
    size_t tail;  // quiet samples after the sound
  };
  // Tails of 99 and 100 lie on either side of kMinimumQuietRun. A tail of 8192 fills exactly one
  // scan block, so the sound is found in the second; with 20000 it is found in the third.
  const Case cases[] = {
      {"no quiet end", 500, 0},
      {"a quiet end too short to trim", 500, 99},
      {"the shortest trimmed end", 500, 100},
      {"a quiet end of one scan block", 500, 8192},
      {"a quiet end over several blocks", 500, 20000},
      {"nothing but quiet", 0, 300},
      {"empty", 0, 0},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    std::vector<double> data(t.sound, loud);
    // Alternating signs put both ends of the quiet range, -32 and 32, into the tail.
    for (size_t i = 0; i < t.tail; i++) data.push_back(i % 2 ? quiet : -quiet);
    const std::string clip = saveClip(dir, "clip.wav", data);
    audio::PCMAudio buffer;
    const auto measured = measureClip(clip, buffer);
    ASSERT_TRUE(measured.has_value()) << measured.error().message;
    EXPECT_EQ(measured->length,
              static_cast<int64_t>(audio::trimEndSilence(*audio::loadPCMAudio(clip)).Data.size()));
    EXPECT_EQ(measured->peak, 0);
  }
}

TEST(ClipFile, AClipThatShrankSinceItWasMeasuredStopsTheCopy) {
  ScratchDir dir;
  const std::string clip = saveClip(dir, "clip.wav", std::vector<double>(100, 0.5));
  auto out = audio::createWav(dir.file("out.wav"), kRate, 200);
  ASSERT_TRUE(out.has_value());
  audio::PCMAudio buffer;
  // The clip holds 100 samples and 200 are asked for, as if it had been measured at 200.
  const auto copied = appendClip(*out, clip, 200, 1.0, buffer);
  ASSERT_FALSE(copied.has_value());
  EXPECT_EQ(copied.error().message, "clip " + clip + " changed while mixing");
}

}  // namespace
}  // namespace dubcast
