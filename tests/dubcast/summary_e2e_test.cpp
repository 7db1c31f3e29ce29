// The closing summary line, and --quiet, which keeps only warnings, errors
// and that line: a known run whose clips come from the local cache, the S3
// cache and the speech service, one of them pushed back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/dubcast/dubcast_test.h"
#include "tests/support/fake_speech_service.h"
#include "tests/support/run_tool.h"
#include "tests/support/s3rver.h"
#include "tests/support/scratch.h"

namespace {

using kit::testing::FakeTTS;
using kit::testing::runTool;
using kit::testing::ScratchDir;
using kit::testing::ToolOptions;
using kit::testing::ToolRun;

// The fake service speaks every clip in 0.5 s. Clip one outlasts its cue
// and the 100 ms pause after it, so clip two follows it after a fifth of
// that pause: at 520 ms instead of 300 ms, 220 ms late. Clip three is on
// time. The texts carry the process id, so that the shared bucket holds
// none of their clips before the test.
struct SummaryTest : kit::testing::DubcastTest {
  std::string tag = std::to_string(::getpid());

  SummaryTest() {
    dir.write("talk.vtt", "WEBVTT\n\n00:00.000 --> 00:00.200\nFirst " + tag +
                              "\n\n00:00.300 --> 00:00.500\nSecond " + tag +
                              "\n\n00:02.000 --> 00:03.000\nThird " + tag + "\n");
  }

  ToolRun dubcast(std::vector<std::string> args) const {
    args.insert(args.begin(), {"-v", "talk.vtt", "-t", "cache"});
    return DubcastTest::dubcast(args,
                                kit::testing::s3rverEnvironment(kit::testing::sharedS3rver()));
  }
};

// The clip path of the line "Created segment k: <path>".
std::string createdClip(const std::string& out, int k) {
  const std::string marker = "Created segment " + std::to_string(k) + ": ";
  const size_t at = out.find(marker);
  if (at == std::string::npos) return "";
  const size_t from = at + marker.size();
  return kit::testing::pathFromShown(out.substr(from, out.find('\n', from) - from));
}

TEST_F(SummaryTest, CountsWhereEachClipCameFromAndHowFarClipsWerePushedBack) {
  if (const auto& peer = kit::testing::sharedS3rver(); !peer.problem.empty()) {
    GTEST_SKIP() << "no S3 peer: " << peer.problem;
  }
  // The first two clips are made and uploaded; the second is then removed
  // from the local cache, so that only the bucket still holds it.
  // With -l 2 the output ends a second after the second cue.
  const ToolRun first =
      dubcast({"-l", "2", "-s", kit::testing::testBucket, "-p", "1s", "-o", "first.wav"});
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_TRUE(first.out.ends_with(
      "Created mixed audio file: first.wav\n"
      "Summary: first.wav, 1.5s long; clips: 0 from the local cache, 0 from S3, 2 synthesised; 1 "
      "pushed back, largest delay 220ms\n"))
      << first.out;
  ASSERT_TRUE(std::filesystem::remove(dir.file(createdClip(first.out, 2))));

  const ToolRun run = dubcast({"-s", kit::testing::testBucket, "-p", "1s", "-o", "out.wav"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(tts.calls().size(), 3u);
  EXPECT_TRUE(run.out.contains("Segment 2 delayed by 220ms to avoid collision\n")) << run.out;
  EXPECT_TRUE(run.out.ends_with(
      "Created mixed audio file: out.wav\n"
      "Summary: out.wav, 4s long; clips: 1 from the local cache, 1 from S3, 1 synthesised; 1 "
      "pushed back, largest delay 220ms\n"))
      << run.out;
}

TEST_F(SummaryTest, QuietKeepsOnlyWarningsErrorsAndTheSummary) {
  // A mapped speaker who never speaks is a warning.
  const ToolRun run = dubcast({"--quiet", "--speaker-voice", "Nobody=Basil", "-o", "out.wav"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out,
            "Warning: the voice map names speaker \"Nobody\", who speaks no cue of the input\n"
            "Summary: out.wav, 3s long; clips: 0 from the local cache, 0 from S3, 3 synthesised; "
            "1 pushed back, largest delay 220ms\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(tts.calls().size(), 3u);

  // One job, so that the first request, which the service refuses, is segment 1's.
  tts.script({{.status = 401, .body = R"({"detail":"invalid key"})"}});
  const ToolRun refused = dubcast({"-q", "--jobs", "1", "-t", "other", "-o", "refused.wav"});
  EXPECT_EQ(refused.status, 1);
  const std::string message =
      R"(failed to generate audio for segment 1: non-200 response: 401 - {"detail":"invalid key"})";
  EXPECT_EQ(refused.out, message + "\n");
  EXPECT_TRUE(refused.err.starts_with("Error: " + message + "\nUsage:\n")) << refused.err;
}

}  // namespace
