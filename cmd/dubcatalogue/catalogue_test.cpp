/*
 * Tests how a talk is chosen, checked and turned into options, and where the index comes from. The
 * catalogues are literal text passed straight to talkAt, so no catalogue file is needed; the
 * environment is changed through ScopedEnv.
 */
#include "cmd/dubcatalogue/catalogue.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/scoped_env.h"

namespace dubcatalogue {
namespace {

using ::testing::HasSubstr;

// Two talks with a blank line between them. The first has only the required fields and a voice;
// the second uses a voice map and both optional fields, so together they reach each branch of
// dubcastArguments.
constexpr const char* kCatalogue =
    R"({"subtitles": "s3://talks/a.vtt", "voice": "Basil", "language": "eng", "output": "s3://dubs/a.wav"})"
    "\n\n"
    R"({"subtitles": "b.vtt", "voice_map": "voices.map", "language": "deu", "output": "b.mp4", "video": "b.mp4src", "background": "video"})"
    "\n";

TEST(Catalogue, TheIndexCountsTalksNotBlankLines) {
  const auto first = talkAt(kCatalogue, 0, "talks.jsonl");
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ(dubcastArguments(*first),
            (std::vector<std::string>{"--vtt=s3://talks/a.vtt", "--output=s3://dubs/a.wav",
                                      "--voice=Basil"}));
  // Index 1 must reach the third line: had the blank line counted, it would have been chosen and
  // failed to parse.
  const auto second = talkAt(kCatalogue, 1, "talks.jsonl");
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_EQ(
      dubcastArguments(*second),
      (std::vector<std::string>{"--vtt=b.vtt", "--output=b.mp4", "--voice-map=voices.map",
                                "--video=b.mp4src", "--dub-language=deu", "--background=video"}));
  // The message's total of 2 shows again that the blank line is left out.
  const auto past = talkAt(kCatalogue, 2, "talks.jsonl");
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().message, "index 2 is past the end of talks.jsonl, which lists 2 talks");
}

TEST(Catalogue, ALineWithAFaultIsNamedByItsNumber) {
  const std::string good =
      R"({"subtitles": "a.vtt", "voice": "Basil", "language": "eng", "output": "a.wav"})";
  // error is only the start of the reason, matched as a substring together with the catalogue name
  // and line number.
  struct Case {
    std::string line;
    std::string error;
  };
  for (
      const Case& c : std::vector<Case>{
          {R"({"subtitles": "a.vtt", "voice": "Basil", "language": "eng"})", "no field \"output\""},
          {R"({"subtitles": "a.vtt", "language": "eng", "output": "a.wav"})",
           "give either \"voice\" or \"voice_map\""},
          {R"({"subtitles": "a.vtt", "voice": "Basil", "voice_map": "m", "language": "eng", "output": "a.wav"})",
           "give either \"voice\" or \"voice_map\""},
          {R"({"subtitles": "", "voice": "Basil", "language": "eng", "output": "a.wav"})",
           "field \"subtitles\" is not a text"},
          {R"({"subtitles": 3, "voice": "Basil", "language": "eng", "output": "a.wav"})",
           "field \"subtitles\" is not a text"},
          {R"({"subtitles": "a.vtt", "vidoe": "a.mp4", "voice": "Basil", "language": "eng", "output": "a.wav"})",
           "unknown field \"vidoe\""},
          {R"(["a.vtt"])", "not a JSON object"},
          {R"({"subtitles": "a.vtt",)", "not a JSON object"},
      }) {
    // The faulty line is the second talk, on the third line.
    const auto talk = talkAt(good + "\n\n" + c.line + "\n", 1, "talks.jsonl");
    ASSERT_FALSE(talk) << c.line;
    EXPECT_THAT(talk.error().message, HasSubstr("talks.jsonl, line 3: " + c.error));
  }
}

// The steps build on one another: each adds a source that outranks the ones already set, so their
// order matters.
TEST(Catalogue, TheIndexComesFromTheOptionOrTheBatchEngine) {
  kit::testing::ScopedEnv env(
      {{"JOB_COMPLETION_INDEX", std::nullopt}, {"AWS_BATCH_JOB_ARRAY_INDEX", std::nullopt}});
  EXPECT_THAT(jobIndex(std::nullopt).error().message, HasSubstr("no index of the talk to dub"));
  env.set("AWS_BATCH_JOB_ARRAY_INDEX", "7");
  EXPECT_EQ(jobIndex(std::nullopt), 7u);
  // The other variable still holds 7, so 3 shows which of the two is asked first.
  env.set("JOB_COMPLETION_INDEX", "3");
  EXPECT_EQ(jobIndex(std::nullopt), 3u);
  EXPECT_EQ(jobIndex("0"), 0u);
  // One value for each way to fail: nothing to parse, a sign, trailing text and a fraction.
  for (const char* bad : {"", "-1", "2x", "1.5"}) {
    EXPECT_EQ(jobIndex(std::string(bad)).error().message,
              fmt::format("--index \"{}\" is not a whole number from 0", bad));
  }
  // A bad value in the first variable is an error; the 7 still set in the second is not used
  // instead.
  env.set("JOB_COMPLETION_INDEX", "x");
  EXPECT_EQ(jobIndex(std::nullopt).error().message,
            "JOB_COMPLETION_INDEX \"x\" is not a whole number from 0");
}

}  // namespace
}  // namespace dubcatalogue
