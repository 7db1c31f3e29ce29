/*
 * Runs the offline voice for real, so espeak-ng with its English and German voices must be
 * available. The tests cover the prefix, the clip's length and loudness, its sameness from call to
 * call, and the refusals.
 */
#include "cmd/dubcast/speech/espeak_voice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace dubcast {
namespace {

// Mean absolute sample value of 16-bit little-endian PCM.
double loudness(const std::string& raw) {
  double sum = 0;
  for (size_t i = 0; i + 1 < raw.size(); i += 2) {
    // Each byte goes through uint8_t so that a low byte of 0x80 or more is not sign-extended over
    // the high one. Bytes 38 FF make 0xFF38, which is -200 as int16_t and adds 200.
    const auto s = static_cast<int16_t>(static_cast<uint8_t>(raw[i]) |
                                        (static_cast<uint8_t>(raw[i + 1]) << 8));
    sum += std::abs(s);
  }
  return raw.empty() ? 0 : sum / static_cast<double>(raw.size() / 2);
}

TEST(EspeakVoice, RecognisesTheVoiceForm) {
  EXPECT_TRUE(isEspeakVoice("espeak:en"));
  // Only the prefix counts here; the empty name is refused later, when it is spoken.
  EXPECT_TRUE(isEspeakVoice("espeak:"));
  EXPECT_FALSE(isEspeakVoice("Cobalt"));
  EXPECT_FALSE(isEspeakVoice("ESPEAK:en"));
}

TEST(EspeakVoice, SpeaksAudiblePcmAt44100WhoseLengthFollowsTheSpeed) {
  const std::string text = "Good morning, and thank you for coming.";
  const auto normal = espeakSpeech("espeak:en", text, 1.0);
  ASSERT_TRUE(normal) << normal.error().message;
  EXPECT_EQ(normal->size() % 2, 0u);
  const double seconds = static_cast<double>(normal->size()) / 2 / 44100;
  EXPECT_GT(seconds, 1.0);
  EXPECT_LT(seconds, 6.0);
  // Silence of the right length would pass the checks above.
  EXPECT_GT(loudness(*normal), 200);

  const auto faster = espeakSpeech("espeak:en", text, 1.2);
  ASSERT_TRUE(faster) << faster.error().message;
  // Less than nine tenths of the normal length, in whole numbers: speed 1.2 should give about
  // 1/1.2, or 0.83.
  EXPECT_LT(faster->size() * 10, normal->size() * 9);
  EXPECT_TRUE(espeakSpeech("espeak:de", "Guten Morgen", 1.0));
}

TEST(EspeakVoice, TheSameTextGivesTheSameClipWhateverCameBefore) {
  const std::string text = "Good morning, and thank you for coming.";
  const auto first = espeakSpeech("espeak:en", text, 1.0);
  ASSERT_TRUE(first) << first.error().message;
  // A question, an open clause and another language, each at another speed, to leave different
  // state behind in an engine that was reused.
  for (const char* before : {"Is this a question?", "An unfinished clause, and", "Hallo!"}) {
    SCOPED_TRACE(before);
    ASSERT_TRUE(espeakSpeech(before[0] == 'H' ? "espeak:de" : "espeak:en", before, 1.2));
    const auto again = espeakSpeech("espeak:en", text, 1.0);
    ASSERT_TRUE(again) << again.error().message;
    // EXPECT_TRUE keeps a failure from printing two whole binary clips.
    EXPECT_TRUE(*again == *first) << "a clip of " << again->size() << " bytes, not "
                                  << first->size();
  }
}

TEST(EspeakVoice, RefusesUnknownVoicesAndSpeedsThatAreNotNumbers) {
  const struct {
    const char* voice;
    double speed;
    const char* message;
  } cases[] = {
      {"espeak:no-such-voice", 1.0, "unknown espeak voice \"no-such-voice\""},
      {"espeak:", 1.0, "unknown espeak voice \"\""},
      {"espeak:en", std::nan(""), "invalid speed NaN for espeak"},
      {"espeak:en", -1, "invalid speed -1 for espeak"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.voice);
    const auto got = espeakSpeech(c.voice, "hello", c.speed);
    // Stops here on success, when there is no error to read.
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message, c.message);
  }
}

}  // namespace
}  // namespace dubcast
