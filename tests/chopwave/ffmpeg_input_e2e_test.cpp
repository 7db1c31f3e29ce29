// chopwave on inputs that only ffmpeg reads: decoded through a pipe into the
// frames of the equal WAV file, with ffmpeg's failures reported and no part
// left that looks complete.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "internal/base/core/media_input.h"
#include "internal/base/platform/process.h"
#include "tests/support/run_tool.h"
#include "tests/support/scratch.h"
#include "tests/support/test_wav.h"

namespace {

using kit::testing::runTool;
using kit::testing::ScratchDir;

// Checks chopwave end to end on files it decodes through ffmpeg, by exit status, printed lines and
// part files. One test splits an M4A and the WAV decoded from it and wants equal bytes, another
// feeds plain text to reach ffmpeg's own error, and the last puts a script named ffmpeg first on
// PATH that fails after sending sound. The helper here runs the real ffmpeg to prepare files; its
// FAIL leaves just the helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
void ffmpeg(const std::string& program, std::vector<std::string> args) {
  args.insert(args.begin(), {"-nostdin", "-loglevel", "error", "-y"});
  const auto run = base::runProgram(program, args, base::ChildOutput::Capture);
  if (run.error) FAIL() << run.error->message << ": " << run.output;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // The search goes on after the inserted text, so a replacement that contains the searched text
  // is not replaced again. The searched text must not be empty, since an empty string matches at
  // every position.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST(ChopwaveThroughFfmpeg, AnM4aGivesTheSamePartsAsTheEqualWav) {
  const auto program = base::lookPath("ffmpeg");
  if (!program) GTEST_SKIP() << "ffmpeg not on PATH";
  ScratchDir dir;
  // 5 s of a voiced sound with a pause from 2 s to 2.7 s, then the WAV file
  // of what the AAC encoding holds.
  ASSERT_NO_FATAL_FAILURE(
      ffmpeg(*program,
             {"-f", "lavfi", "-i",
              "aevalsrc=exprs='if(between(t,2,2.7),0,0.4*sin(2*PI*140*t)*(0.6+0.4*sin(2*PI*4*t)))"
              "':s=44100:d=5",
              "-ac", "2", "-c:a", "aac", dir.file("talk.m4a")}));
  // Decoding the M4A, instead of synthesising the sound again, yields the samples after AAC's
  // loss; without that the byte comparison below could not hold.
  ASSERT_NO_FATAL_FAILURE(
      ffmpeg(*program, {"-i", dir.file("talk.m4a"), "-c:a", "pcm_s16le", dir.file("talk.wav")}));

  const auto fromM4a = runTool(
      "chopwave", {"-input", "talk.m4a", "-max=3s", "-tolerance=1s", "-out=a"}, {.cwd = dir.path});
  const auto fromWav = runTool(
      "chopwave", {"-input", "talk.wav", "-max=3s", "-tolerance=1s", "-out=w"}, {.cwd = dir.path});
  ASSERT_EQ(fromM4a.status, 0) << fromM4a.err;
  ASSERT_EQ(fromWav.status, 0) << fromWav.err;
  EXPECT_EQ(fromM4a.err, "");
  const std::string first = kit::testing::shownPath("w/part_001.wav");
  const std::string second = kit::testing::shownPath("w/part_002.wav");
  EXPECT_EQ(
      replaced(fromM4a.out, kit::testing::shownPath("a/part_"), kit::testing::shownPath("w/part_")),
      fromWav.out);
  // The decimals are left open: an end such as 2.4s passes, while a cut at the 3 s maximum fails.
  EXPECT_TRUE(fromWav.out.starts_with(first + "\t0s - 2.")) << "cut in the pause";
  EXPECT_TRUE(fromWav.out.contains(second + "\t")) << fromWav.out;
  for (const char* part : {"part_001.wav", "part_002.wav"}) {
    SCOPED_TRACE(part);
    EXPECT_EQ(dir.read(std::string("a/") + part), dir.read(std::string("w/") + part));
  }
}

TEST(ChopwaveThroughFfmpeg, AnInputFfmpegCannotReadIsReportedWithItsWords) {
  const auto program = base::lookPath("ffmpeg");
  if (!program) GTEST_SKIP() << "ffmpeg not on PATH";
  ScratchDir dir;
  dir.write("talk.m4a", "not a recording at all");
  const auto run = runTool("chopwave", {"-input", "talk.m4a", "-out", "p"}, {.cwd = dir.path});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.starts_with("split failed: ffmpeg: exit status 1: ")) << run.err;
  EXPECT_TRUE(run.err.contains("Invalid data found when processing input\n")) << run.err;
  // Nothing written: the folder the run made is gone again.
  EXPECT_FALSE(std::filesystem::exists(dir.file("p")));
}

// A stand-in for ffmpeg that records its arguments, sends 2.5 s of sound
// as WAV and then fails.
TEST(ChopwaveThroughFfmpeg, ADecoderThatFailsMidwayLeavesNoPartLookingComplete) {
  ScratchDir dir;
  std::string loud;
  // 2500 samples of two bytes at 1000 frames a second make 2.5 s, so a part of 1 s holds 2000
  // bytes of sound and the third part 1000.
  for (int i = 0; i < 2500; i++) loud += kit::testing::sample(16, 5000);
  dir.write("stream.wav", kit::testing::wavFile(1, 1000, 16, loud));
  std::filesystem::create_directory(dir.file("bin"));
  const std::string fake = dir.write(
      "bin/ffmpeg", "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + dir.file("args") + "\ncat " +
                        dir.file("stream.wav") + "\necho 'decoding went wrong' >&2\nexit 1\n");
  ::chmod(fake.c_str(), 0755);
  dir.write("-talk.flac", "whatever ffmpeg reads");
  // The script's folder goes in front of the old PATH, which must stay for the script to find cat.
  const auto run =
      runTool("chopwave", {"-input", "-talk.flac", "-out", "p", "-max=1s", "-tolerance=0s"},
              {.cwd = dir.path, .env = {{"PATH", dir.file("bin") + ":" + std::getenv("PATH")}}});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "split failed: ffmpeg: exit status 1: decoding went wrong\n");
  std::string input;
  for (const std::string& arg : base::mediaInputArguments("-talk.flac")) input += arg + "\n";
  EXPECT_EQ(dir.read("args"), "-nostdin\n-hide_banner\n-loglevel\nerror\n" + input +
                                  "-vn\n-sn\n-dn\n-c:a\npcm_s16le\n-f\nwav\n-\n");
  // The newlines on both sides make this match whole arguments: the name must follow -i as
  // ./-talk.flac, so that ffmpeg does not take its dash for an option.
  EXPECT_NE(input.find("\n-i\n./-talk.flac\n"), std::string::npos);
  // The two whole parts stay; the third, cut short, is gone.
  EXPECT_TRUE(dir.read("p/part_002.wav") ==
              kit::testing::wavFile(1, 1000, 16, loud.substr(2000, 2000)));
  // Its 500 frames did arrive, so it is ffmpeg's failing exit, known after the stream ends, that
  // must lead to its removal.
  EXPECT_FALSE(std::filesystem::exists(dir.file("p/part_003.wav")));
}

}  // namespace
