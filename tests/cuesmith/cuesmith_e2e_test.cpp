// Runs the built cuesmith as a user would.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "tests/support/run_tool.h"
#include "tests/support/scratch.h"

namespace {

using kit::testing::runTool;
using kit::testing::ScratchDir;

// Runs cuesmith in scratch folders and compares exit status, both output streams and the written
// VTT with exact text. A passage starts at a time range in hours, minutes, seconds and frames, 25
// frames to the second, and becomes one cue with a voice tag. Failed conversions and file errors
// are expected on standard output with status 1, malformed options on standard error with status
// 2. The option list below is the help text that the usage tests share, so a change to an option's
// description has to be made here too.
constexpr const char* kOptionList =
    "  -input string\n"
    "    \tPath to the input transcript file\n"
    "  -output string\n"
    "    \tPath to the output VTT file\n"
    "  -speaker string\n"
    "    \tSpeaker named in the cues' voice tags (with -speakers, until a passage names one) "
    "(default \"Speaker\")\n"
    "  -speakers\n"
    "    \tTake a passage's speaker from its first line, \"Name: text\", where each word of Name "
    "is capitalised; a passage without one keeps the speaker before it\n"
    "  -version\n"
    "    \tprint the version and exit\n";

TEST(Cuesmith, ConvertsATranscriptAndReportsSuccess) {
  ScratchDir dir;
  // Mixes what a transcript may hold: a title before the first range, CRLF line ends, blank lines
  // inside a passage, stray spaces, and a range in brackets with text after it.
  dir.write("talk.txt",
            "Talk transcript\r\n\r\n00:00:01:12 - 00:00:03:00\r\n  Hello\r\n\r\nworld \r\n"
            "[00:00:04:00 - 00:00:06:24] Bob:\r\nSecond & last");
  const auto run =
      runTool("cuesmith", {"-input", "talk.txt", "--output=talk.vtt"}, {.cwd = dir.path});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Successfully converted talk.txt to talk.vtt\n");
  EXPECT_EQ(run.err, "");
  // Frames become milliseconds at 40 each: frame 12 gives .480 and frame 24 gives .960. The title
  // is dropped, and the lines of a passage are trimmed and joined with one space, the blank one
  // left out. Without -speakers, "Bob:" stays part of the text.
  EXPECT_EQ(dir.read("talk.vtt"),
            "WEBVTT\n\n00:00:01.480 --> 00:00:03.000\n<v Speaker>Hello world\n\n"
            "00:00:04.000 --> 00:00:06.960\n<v Speaker>Bob: Second &amp; last\n\n");
}

TEST(Cuesmith, NamesTheSpeakersOfATwoSpeakerTranscript) {
  ScratchDir dir;
  // The third passage also has a colon after its opening words, but "answer" is not capitalised,
  // so "The answer is simple" is no name and the cue stays with Ben, the speaker before it.
  const std::string transcript =
      "00:00:01:00 - 00:00:03:00\nAnna: Good morning, everyone.\n"
      "00:00:04:00 - 00:00:06:00\nBen: Thank you, Anna.\n"
      "00:00:07:00 - 00:00:09:00\nThe answer is simple: we ask first.\n";
  dir.write("talk.txt", transcript);
  auto run =
      runTool("cuesmith", {"-input=talk.txt", "-output=talk.vtt", "-speakers"}, {.cwd = dir.path});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Successfully converted talk.txt to talk.vtt\n");
  EXPECT_EQ(dir.read("talk.vtt"),
            "WEBVTT\n\n00:00:01.000 --> 00:00:03.000\n<v Anna>Good morning, everyone.\n\n"
            "00:00:04.000 --> 00:00:06.000\n<v Ben>Thank you, Anna.\n\n"
            "00:00:07.000 --> 00:00:09.000\n<v Ben>The answer is simple: we ask first.\n\n");

  // Without the options, the transcript converts exactly as it always has.
  run = runTool("cuesmith", {"-input=talk.txt", "-output=plain.vtt"}, {.cwd = dir.path});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(dir.read("plain.vtt"),
            "WEBVTT\n\n00:00:01.000 --> 00:00:03.000\n<v Speaker>Anna: Good morning, everyone.\n\n"
            "00:00:04.000 --> 00:00:06.000\n<v Speaker>Ben: Thank you, Anna.\n\n"
            "00:00:07.000 --> 00:00:09.000\n<v Speaker>The answer is simple: we ask first.\n\n");
}

// The common one-line form: each passage on the line of its range.
TEST(Cuesmith, TakesTheTextOnTheLineOfARange) {
  ScratchDir dir;
  // The second passage holds two colons: the name ends at the first, and the one after "simple"
  // stays in the text.
  dir.write("talk.txt",
            "[00:00:01:00 - 00:00:03:00] Anna: Welcome.\n"
            "[00:00:04:00 - 00:00:06:00] Ben: Thank you. The answer is simple: we ask first.\n");
  const auto run =
      runTool("cuesmith", {"-input=talk.txt", "-output=talk.vtt", "-speakers"}, {.cwd = dir.path});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Successfully converted talk.txt to talk.vtt\n");
  EXPECT_EQ(dir.read("talk.vtt"),
            "WEBVTT\n\n00:00:01.000 --> 00:00:03.000\n<v Anna>Welcome.\n\n"
            "00:00:04.000 --> 00:00:06.000\n<v Ben>Thank you. The answer is simple: we ask "
            "first.\n\n");
}

// A transcript that would make a useless or wrong file makes none, and an
// existing output stays as it was.
TEST(Cuesmith, RefusesATranscriptWithoutPassagesOrWithBadTimecodes) {
  const std::string noPassage =
      "Error converting talk.txt: no passage found; a passage starts with a time range such as "
      "00:00:01:00 - 00:00:04:00 (hours, minutes, seconds, frames)\n";
  const struct {
    const char* name;
    std::string transcript;
    std::string out;
  } cases[] = {
      {"empty", "", noPassage},
      {"no timecode", "Welcome, everyone.\nThank you.\n", noPassage},
      {"ranges without text", "00:00:01:00 - 00:00:02:00\n\n00:00:03:00 - 00:00:04:00\n",
       noPassage},
      {"an SRT file", "1\n00:00:01,000 --> 00:00:04,000\nHello\n\n", noPassage},
      {"a frame past the rate", "00:00:01:00 - 00:00:02:00\nA\n00:00:03:00 - 00:00:04:30\nB\n",
       "Error converting talk.txt: line 3: 00:00:04:30 has frame 30; a second has 25 frames, 00 "
       "to 24\n"},
      {"a backwards range", "\n[00:00:05:00 - 00:00:04:00] Anna: Hello.\n",
       "Error converting talk.txt: line 2: the time range 00:00:05:00 - 00:00:04:00 ends before "
       "it starts\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case keeps the count of files below exact and ensures that the first
    // run finds no earlier output.
    ScratchDir dir;
    dir.write("talk.txt", c.transcript);
    auto run = runTool("cuesmith", {"-input=talk.txt", "-output=talk.vtt"}, {.cwd = dir.path});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
    // Nothing besides the transcript, not even a temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 1);
    // The second run meets an existing output. Its content survives only if the tool leaves the
    // file unopened for writing until the conversion has succeeded.
    dir.write("talk.vtt", "kept");
    run = runTool("cuesmith", {"-input=talk.txt", "-output=talk.vtt"}, {.cwd = dir.path});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(dir.read("talk.vtt"), "kept");
  }
}

TEST(Cuesmith, RefusesABlankSpeakerName) {
  ScratchDir dir;
  dir.write("talk.txt", "");
  const auto run =
      runTool("cuesmith", {"-input=talk.txt", "-output=talk.vtt", "-speaker= "}, {.cwd = dir.path});
  // The name is refused as an option error, with status 2 and the usage text, and not as a failed
  // conversion, which would give 1 and a message on standard output.
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "invalid value \"\" for flag -speaker: a speaker's name must not be blank or hold a "
            "line break\nUsage of " +
                kit::testing::invokedAs("cuesmith") + ":\n" + kOptionList);
  EXPECT_FALSE(std::filesystem::exists(dir.file("talk.vtt")));
}

// What a WebVTT reader would refuse or misread: a minute of 61 seconds, and
// text holding a tag's or a timing's characters.
TEST(Cuesmith, WritesValidTimestampsAndEscapedText) {
  ScratchDir dir;
  // Seconds past 59 carry over, unlike frames past 24, which are refused: 61 s and 10 frames
  // become 00:01:01.400, and 59 minutes and 60 s become 01:00:00.000. Escaping each > also breaks
  // up the arrow in the text, which a WebVTT reader could take for a timing line.
  dir.write("talk.txt", "00:00:61:10 - 00:59:60:00\nIf a<b & c>d --> done\n");
  const auto run = runTool("cuesmith", {"-input=talk.txt", "-output=talk.vtt"}, {.cwd = dir.path});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(dir.read("talk.vtt"),
            "WEBVTT\n\n00:01:01.400 --> 01:00:00.000\n"
            "<v Speaker>If a&lt;b &amp; c&gt;d --&gt; done\n\n");
}

TEST(Cuesmith, OverwritesAnExistingOutputWhole) {
  ScratchDir dir;
  dir.write("in.txt", "00:00:01:00 - 00:00:02:00 A\n");
  // The old file is far longer than the new text, so writing over it without cutting it off would
  // leave a tail of x characters.
  dir.write("out.vtt", std::string(10000, 'x'));
  const auto run = runTool("cuesmith", {"-input=in.txt", "-output=out.vtt"}, {.cwd = dir.path});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(dir.read("out.vtt"), "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n<v Speaker>A\n\n");
}

TEST(Cuesmith, MissingOptionsPrintTheShortUsageAndTheOptionList) {
  // The first list spells out its type because the bare braces after it give the compiler nothing
  // to deduce the element type from. The last case shows that an empty value counts as a missing
  // option.
  for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                               {"-input", "a.txt"},
                                               {"-output=b.vtt"},
                                               {"-input=", "-output=b"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const auto run = runTool("cuesmith", args);
    EXPECT_EQ(run.status, 1);
    // This line is fixed text, while the option parser's "Usage of" heading follows the name the
    // tool was started by.
    EXPECT_EQ(run.out, "Usage: converter --input=input.txt --output=output.vtt\n");
    EXPECT_EQ(run.err, kOptionList);
  }
}

TEST(Cuesmith, OptionErrorsAndHelpComeFromTheOptionParser) {
  const std::string usage = "Usage of " + kit::testing::invokedAs("cuesmith") + ":\n" + kOptionList;
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"-h"}, 0, usage},
      {{"-help", "-input", "x"}, 0, usage},
      {{"-in", "x"}, 2, "flag provided but not defined: -in\n" + usage},
      {{"-input"}, 2, "flag needs an argument: -input\n" + usage},
      {{"---input=x"}, 2, "bad flag syntax: ---input=x\n" + usage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const auto run = runTool("cuesmith", c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(Cuesmith, ReportsUnreadableInputAndUnwritableOutputOnStandardOutput) {
  ScratchDir dir;
  dir.write("in.txt", "00:00:01:00 - 00:00:02:00\nA\n");
  auto run =
      runTool("cuesmith", {"-input", "missing.txt", "-output", "out.vtt"}, {.cwd = dir.path});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Error reading input file: open missing.txt: no such file or directory\n");
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.vtt")));

  // Missing parent folders are not created, and the message repeats the output path as the user
  // gave it, not a resolved or temporary one.
  run = runTool("cuesmith", {"-input", "in.txt", "-output", "no/such/out.vtt"}, {.cwd = dir.path});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "Error writing output file: open no/such/out.vtt: no such file or directory\n");
  EXPECT_EQ(run.err, "");
}

TEST(Cuesmith, ArgumentsAfterTheFirstNonOptionAreIgnored) {
  ScratchDir dir;
  dir.write("in.txt", "00:00:01:00 - 00:00:02:00 A\n");
  // Option parsing stops at "extra". Were -bogus still parsed, the run would end with status 2 as
  // an undefined flag.
  const auto run = runTool(
      "cuesmith", {"-input", "in.txt", "-output", "out.vtt", "extra", "-bogus"}, {.cwd = dir.path});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(dir.read("out.vtt"), "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n<v Speaker>A\n\n");
}

}  // namespace
