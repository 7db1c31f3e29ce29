#include "cmd/dubcast/speech/voice_map.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cmd/dubcast/script/planning.h"
#include "cmd/dubcast/speech/voices.h"
#include "tests/support/scratch.h"

namespace dubcast {
namespace {

using namespace std::chrono_literals;
using kit::testing::ScratchDir;

constexpr const char* kVoiceID = "AbCdEfGhIjKlMnOpQr12";  // 20 letters and digits
constexpr const char* kKnownVoices =
    "(use Amber, Basil, Cobalt, Juniper, a voice ID of 20 letters and digits, or espeak:<voice>)";

TEST(VoiceMap, ReadsNamesAndVoicesBetweenCommentsAndBlankLines) {
  const auto voices = parseVoiceMap(
      "\xEF\xBB\xBF# Who speaks with which voice\r\n"
      "Anna = Basil\r\n"
      "\r\n"
      "  Ben Okafor=espeak:en+f3   # the guest\n"
      "Speaker #2 = " +
      std::string(kVoiceID) +
      "\n"
      "E=mc2 = Amber\n");
  ASSERT_TRUE(voices.has_value()) << voices.error().message;
  EXPECT_EQ(*voices, (VoiceMap{{"Anna", "Basil"},
                               {"Ben Okafor", "espeak:en+f3"},
                               {"Speaker #2", kVoiceID},
                               {"E=mc2", "Amber"}}));
}

TEST(VoiceMap, ReportsTheLineOfEachMistake) {
  const struct {
    std::string content, error;
  } cases[] = {
      {"Anna = Basil\nBen Juniper\n", "line 2: expected Name = Voice"},
      {" = Basil\n", "line 1: no speaker's name before \"=\""},
      {"Anna =\n", "line 1: no voice after \"=\" for speaker \"Anna\""},
      {"Anna = # none\n", "line 1: no voice after \"=\" for speaker \"Anna\""},
      {"Anna = basil\n", std::string("line 1: unknown voice \"basil\" ") + kKnownVoices},
      {"Anna = espeak:\n", "line 1: espeak voice without a name: \"espeak:\""},
      {"Anna = Basil\n\nAnna = Amber\n",
       "line 3: speaker \"Anna\" is mapped again (first on line 1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    const auto voices = parseVoiceMap(c.content);
    ASSERT_FALSE(voices.has_value());
    EXPECT_EQ(voices.error().message, c.error);
  }
}

TEST(VoiceMap, SpeakerVoiceOptionsOverrideTheFileAndAreChecked) {
  ScratchDir dir;
  SpeechOptions speech;
  speech.VoiceMapFile = dir.write("voices.map", "Anna = Basil\nBen = Juniper\n");
  speech.SpeakerVoices = {"Ben=Amber", " Carla Lee = espeak:en ", "A=B=Juniper"};
  auto voices = loadVoiceMap(speech);
  ASSERT_TRUE(voices.has_value()) << voices.error().message;
  EXPECT_EQ(
      *voices,
      (VoiceMap{
          {"Anna", "Basil"}, {"Ben", "Amber"}, {"Carla Lee", "espeak:en"}, {"A=B", "Juniper"}}));

  const struct {
    std::string file;
    std::vector<std::string> given;
    std::string error;
  } cases[] = {
      {"", {"Anna"}, "invalid --speaker-voice \"Anna\": expected Name = Voice"},
      {"",
       {"Anna=Cobalt", "Ben=cobalt"},
       std::string("invalid --speaker-voice \"Ben=cobalt\": unknown voice \"cobalt\" ") +
           kKnownVoices},
      {"",
       {"Anna=espeak:no-such-voice"},
       "invalid voice for speaker \"Anna\": unknown espeak voice \"no-such-voice\""},
      {"missing.map",
       {},
       "failed to read voice map: open " + dir.file("missing.map") + ": no such file or directory"},
      {"bad.map",
       {},
       "invalid voice map " + dir.file("bad.map") + ": line 1: expected Name = Voice"},
  };
  dir.write("bad.map", "Anna\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    speech.VoiceMapFile = c.file.empty() ? "" : dir.file(c.file);
    speech.SpeakerVoices = c.given;
    voices = loadVoiceMap(speech);
    ASSERT_FALSE(voices.has_value());
    EXPECT_EQ(voices.error().message, c.error);
  }
}

TEST(VoiceMap, WarnsAboutMappedSpeakersWhoSpeakNoCue) {
  Subtitles subs(2);
  subs[0].Speaker = "Anna";
  std::ostringstream out;
  Report report(out, Verbosity::Quiet);  // warnings are shown at every verbosity
  warnAboutAbsentSpeakers({{"Anna", "Basil"}, {"Ben", "Juniper"}}, subs, report);
  EXPECT_EQ(out.str(),
            "Warning: the voice map names speaker \"Ben\", who speaks no cue of the input\n");
}

// Each cue is spoken by its speaker's voice, which names its clip; a cue
// without a mapped speaker, or mapped to the default voice, keeps the
// checksum it always had.
TEST(VoiceMap, PlanningHashesEachCuesOwnVoice) {
  Subtitles subs = {{0s, 1s, {{"One"}}, "Anna"},
                    {1s, 2s, {{"Two"}}, "Ben"},
                    {2s, 3s, {{"Three"}}, ""},
                    {3s, 4s, {{"Four"}}, "Carla"}};
  SpeechOptions speech;
  speech.DefaultVoice = "Cobalt";
  speech.OutputFormat = "pcm_44100";
  speech.SpeakerVoices = {"unused"};  // speakers are mapped
  const auto plan =
      planSegments(subs, {}, speech, "/cache", {{"Anna", "Basil"}, {"Ben", "Cobalt"}});
  const auto unmapped = planSegments(subs, {}, speech, "/cache");
  ASSERT_EQ(plan.size(), 4u);

  EXPECT_EQ(plan[0].Voice, "Basil");
  EXPECT_EQ(plan[0].Checksum, calculateChecksum("One", "", "Two", getVoiceID("Basil"), 1));
  EXPECT_NE(plan[0].Checksum, unmapped[0].Checksum);
  for (size_t i = 1; i < 4; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(plan[i].Checksum, unmapped[i].Checksum);
    EXPECT_EQ(voiceOf(plan[i], speech), "Cobalt");
  }
  EXPECT_EQ(voiceLabel(plan[0], speech), "Basil (speaker Anna)");
  EXPECT_EQ(voiceLabel(plan[2], speech), "Cobalt");
  speech.SpeakerVoices.clear();
  EXPECT_EQ(voiceLabel(plan[3], speech), "Cobalt");  // no speakers named without a map
}

}  // namespace
}  // namespace dubcast
