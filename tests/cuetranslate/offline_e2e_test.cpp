// cuetranslate with Apertium, as a user runs it: the bundled example into
// Spanish and dubbed from there; and the inputs and installations it
// refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "internal/base/platform/process.h"
#include "tests/support/run_tool.h"
#include "tests/support/scratch.h"
#include "tests/support/test_wav.h"

namespace {

using kit::testing::runTool;
using kit::testing::ScratchDir;
using kit::testing::ToolRun;

// Runs cuetranslate with Apertium on subtitle files and checks that the text changes while times,
// identifiers and speakers stay, then that refused runs leave no output. The fixture skips its
// tests where apertium is not on PATH and gives each test its own scratch folder, in which
// translate runs the tool, so relative names resolve there. The first test passes its translation
// on to dubcast and measures the sound. The line splitter here lets source and translation be
// compared line by line; a final newline adds no empty line.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class Offline : public testing::Test {
 protected:
  ScratchDir dir;

  void SetUp() override {
    // Skipping in SetUp keeps googletest from running the test body, so the tests need no check of
    // their own.
    if (!base::lookPath("apertium")) GTEST_SKIP() << "apertium is not installed";
  }

  ToolRun translate(std::vector<std::string> args) const {
    return runTool("cuetranslate", args, {.cwd = dir.path});
  }
};

TEST_F(Offline, TranslatesTheExampleKeepingTimesAndSpeakers) {
  KIT_SKIP_UNDER_WINE("Apertium is for Linux; the Windows program says it is not installed");
  const std::string english = kit::testing::readAll(kit::testing::sourcePath("examples/talk.vtt"));
  const ToolRun run = translate({"--input", kit::testing::sourcePath("examples/talk.vtt"),
                                 "--output", "talk.es.vtt", "--from", "en", "--to", "es"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string spanish = dir.read("talk.es.vtt");
  const auto from = linesOf(english), to = linesOf(spanish);
  // This must stop the test on a mismatch, because the loop below uses the source's line count to
  // index both lists.
  ASSERT_EQ(from.size(), to.size()) << spanish;
  for (size_t i = 0; i < from.size(); i++) {
    // Lines with a voice tag must keep the tag and differ after it, so text passed through
    // untranslated fails. Other lines, such as times and blank lines, must be identical.
    if (from[i].starts_with("<v Speaker>")) {
      EXPECT_TRUE(to[i].starts_with("<v Speaker>")) << to[i];
      EXPECT_NE(to[i], from[i]);
    } else {
      EXPECT_EQ(to[i], from[i]) << "line " << i + 1;
    }
  }
  for (const char* word : {"Buenos días", "gracias", "La idea es sencilla", "voz"}) {
    EXPECT_NE(spanish.find(word), std::string::npos) << word << " in\n" << spanish;
  }
  EXPECT_NE(run.out.find("of 12 cues over their length budget: cue "), std::string::npos)
      << run.out;

  // The dub of it, with an offline Spanish voice, speaks in every cue.
  const ToolRun dub = runTool(
      "dubcast",
      {"--vtt", "talk.es.vtt", "--voice", "espeak:es", "-t", "clips", "--autopad", "-o", "dub.wav"},
      {.cwd = dir.path});
  ASSERT_EQ(dub.status, 0) << dub.err;
  const std::vector<int16_t> samples = kit::testing::pcm16Samples(dir.file("dub.wav"));
  constexpr size_t kRate = 44100;
  // Measures half a second from each of these times. Positions count one sample per frame at 44100
  // a second, so 5.0 s starts at sample 220500; the root mean square must exceed 300, about 1% of
  // full scale, which silence or faint noise does not reach.
  for (const double second : {1.0, 5.0, 10.0, 14.0, 38.0}) {
    double energy = 0;
    const size_t at = static_cast<size_t>(second * kRate);
    // Guards the reads below and also requires the dub to last beyond 38.5 s.
    ASSERT_LT(at + kRate / 2, samples.size());
    // The sum is kept as a double because 22050 squared samples can reach about 2.4e13, far beyond
    // a 32-bit integer.
    for (size_t i = at; i < at + kRate / 2; i++) energy += double(samples[i]) * samples[i];
    EXPECT_GT(std::sqrt(energy / (kRate / 2)), 300) << "no speech at " << second << " s";
  }
}

TEST_F(Offline, KeepsIdentifiersSpeakersAndReferencesOfEachPassage) {
  KIT_SKIP_UNDER_WINE("Apertium is for Linux; the Windows program says it is not installed");
  // One file gathers what a translator could lose: a note, a named cue, a cue setting, an escaped
  // ampersand, two speakers within one cue, and both closed and unclosed voice tags.
  dir.write("talk.vtt",
            "WEBVTT\n\nNOTE two speakers\n\nintro\n00:00:01.000 --> 00:00:03.000 line:0\n"
            "<v Anna>The cat is black &amp; the dog is white.</v>\n\n2\n00:00:03.500 --> "
            "00:00:06.000\n<v Anna>Where is the house?\n<v Ben Lee><i>It is in the city.</i>\n");
  ASSERT_EQ(
      translate({"-i", "talk.vtt", "-o", "talk.es.vtt", "--from", "en", "--to", "es", "-q"}).status,
      0);
  EXPECT_EQ(dir.read("talk.es.vtt"),
            "WEBVTT\n\nNOTE two speakers\n\nintro\n00:00:01.000 --> 00:00:03.000 line:0\n"
            "<v Anna>El gato es negro &amp; el perro es blanco.</v>\n\n2\n00:00:03.500 --> "
            "00:00:06.000\n<v Anna>Dónde es la casa?\n<v Ben Lee><i>Es en la ciudad.</i>\n");
  // With the same options, the .srt ending of the output selects the other format. The note and
  // the cue setting go, "intro" becomes the number 1, times take a comma, and the ampersand is
  // written plain, while voice and italic tags remain.
  ASSERT_EQ(
      translate({"-i", "talk.vtt", "-o", "talk.es.srt", "--from", "en", "--to", "es", "-q"}).status,
      0);
  EXPECT_EQ(dir.read("talk.es.srt"),
            "1\n00:00:01,000 --> 00:00:03,000\n<v Anna>El gato es negro & el perro es "
            "blanco.</v>\n\n2\n00:00:03,500 --> 00:00:06,000\n<v Anna>Dónde es la casa?\n<v Ben "
            "Lee><i>Es en la ciudad.</i>\n");
}

TEST_F(Offline, ListsTheInstalledPairs) {
  KIT_SKIP_UNDER_WINE("Apertium is for Linux; the Windows program says it is not installed");
  // The newline put before the output lets the pair match as a whole line even when it comes
  // first.
  const ToolRun run = translate({"--list-pairs"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(("\n" + run.out).find("\neng-spa\n"), std::string::npos) << run.out;
}

TEST_F(Offline, RefusesWithoutWritingAnything) {
  dir.write("talk.vtt", "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nHello.\n");
  dir.write("empty.vtt", "WEBVTT\n\nNOTE nothing said here\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    kit::testing::EnvChanges env;
    std::string message;
    // False marks the cases refused before the engine is looked for, whose message is therefore
    // the same with or without Apertium.
    bool looksForApertium = true;
  };
  const std::vector<Case> cases = {
      {"a file without cues", {"-i", "empty.vtt", "--to", "es"}, {}, "no cues in empty.vtt", false},
      {"an unknown pair",
       {"-i", "talk.vtt", "--to", "xx"},
       {},
       "no Apertium language pair from en to xx is installed: install the package "
       "apertium-eng-xx"},
      {"no apertium",
       {"-i", "talk.vtt", "--to", "es"},
       {{"PATH", dir.path}},
       "apertium is not installed: install the package apertium"},
      {"an unknown engine",
       {"-i", "talk.vtt", "--to", "es", "--engine", "deepl"},
       {},
       "invalid --engine \"deepl\": use apertium or openai",
       false},
  };
  // The Windows program has no Apertium to find: a run of the engine says so.
  const bool apertiumFound = kit::testing::windowsBinDir().empty();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", "out.vtt", "--from", "en"});
    const ToolRun run = runTool("cuetranslate", args, {.cwd = dir.path, .env = c.env});
    // Where Apertium cannot be found, the unknown pair is expected to report the missing
    // installation instead, since the engine is looked for before its pairs.
    const std::string message = c.looksForApertium && !apertiumFound
                                    ? "apertium is not installed: install the package apertium"
                                    : c.message;
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Error: " + message), std::string::npos) << run.err;
    // A file that cannot be opened for reading shows that the refused run left no out.vtt, not
    // even an empty one.
    EXPECT_FALSE(std::ifstream(dir.file("out.vtt")).good());
  }
}

}  // namespace
