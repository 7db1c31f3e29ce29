/*
 * Runs subtitles held in strings through the same chain as a real run (parse, split into passages,
 * translate, put back, write) and compares the whole written text, so that a change to a tag, line
 * end or timing shows. Capitals stand in for the engine, so these tests need neither Apertium nor
 * a service. The last two tests check the joining of lines and a parse error on their own.
 */
#include "cmd/cuetranslate/cue_file.h"

#include <gtest/gtest.h>

#include "cmd/cuetranslate/spoken_text.h"

namespace cuetranslate {
namespace {

// Every passage's translation is its text in capitals, so that what moved
// and what stayed shows in the written file.
std::string translatedInCapitals(std::string_view content, SubtitleFormat to) {
  CueFile file = parseCueFile(content).value();
  std::vector<CueBlock*> cues = cuesOf(file);
  // Decoding follows the format read and escaping the format written, as in run(), since the two
  // may differ.
  std::vector<Passage> passages =
      passagesOf({cues.begin(), cues.end()}, file.format == SubtitleFormat::WebVTT);
  for (Passage& p : passages) {
    for (const char c : p.text) p.translation += static_cast<char>(std::toupper(c));
  }
  putTranslations(cues, passages, to == SubtitleFormat::WebVTT);
  return writeCueFile(file, to);
}

// The second cue has two speakers and so two passages, each put back on a line of its own, while
// the first cue's two lines become one.
TEST(CueFileTest, KeepsEverythingButTheSpokenText) {
  const std::string vtt =
      "WEBVTT - talk\r\n\r\nNOTE kept as it is\r\n\r\nintro\r\n00:00:01.000 --> 00:00:04.000 "
      "align:start\r\n<v Anna>Fish &amp; chips,\r\nplease.</v>\r\n\r\n00:00:05.000 --> "
      "00:00:07.500\r\n<v Anna>Yes?\r\n<v.loud Ben Lee><i>No <b>way</b>!</i>\r\n";
  EXPECT_EQ(translatedInCapitals(vtt, SubtitleFormat::WebVTT),
            "WEBVTT - talk\r\n\r\nNOTE kept as it is\r\n\r\nintro\r\n00:00:01.000 --> "
            "00:00:04.000 align:start\r\n<v Anna>FISH &amp; CHIPS, PLEASE.</v>\r\n\r\n"
            "00:00:05.000 --> 00:00:07.500\r\n<v Anna>YES?\r\n<v.loud Ben Lee><i>NO WAY!</i>\r\n");
}

TEST(CueFileTest, ConvertsBetweenFormats) {
  const std::string vtt =
      "WEBVTT\n\nNOTE dropped\n\nintro\n01:02:03.004 --> 01:02:05.000 line:0\n<v Anna>a &lt; b\n";
  EXPECT_EQ(translatedInCapitals(vtt, SubtitleFormat::SRT),
            "1\n01:02:03,004 --> 01:02:05,000\n<v Anna>A < B\n");
  // An ampersand is plain text in SRT, so it is read as it stands and escaped only when WebVTT is
  // written.
  const std::string srt = "7\n00:00:01,000 --> 00:00:02,000\nR&D <i>rocks</i>\n";
  EXPECT_EQ(translatedInCapitals(srt, SubtitleFormat::WebVTT),
            "WEBVTT\n\n7\n00:00:01.000 --> 00:00:02.000\nR&amp;D ROCKS</i>\n");
}

// A translation with line ends of its own would end its cue early.
TEST(CueFileTest, ATranslationStaysOnOneLine) {
  EXPECT_EQ(asOneLine("\n  Hola,\r\n\n  mundo\t. \n"), "Hola, mundo .");
}

TEST(CueFileTest, TellsTheLineOfABadTiming) {
  const auto file = parseCueFile("WEBVTT\n\n00:00:05.000 --> 00:00:01.000\nBackwards\n");
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().message,
            "line 3: cue ends before it starts: \"00:00:05.000 --> 00:00:01.000\"");
}

}  // namespace
}  // namespace cuetranslate
