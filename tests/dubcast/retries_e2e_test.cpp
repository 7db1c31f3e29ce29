// The speech service as it is at scale: passing faults of every kind are
// retried until the dub is exactly that of a clean run, a refusal ends the
// run at once, a service that keeps failing ends it after the set number of
// attempts, and a limit of requests in flight is met by sending fewer.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/dubcast/dubcast_test.h"
#include "tests/support/fake_speech_service.h"
#include "tests/support/run_tool.h"
#include "tests/support/scratch.h"

namespace {

using kit::testing::FakeTTS;
using kit::testing::FaultMix;
using kit::testing::pcmTone;
using kit::testing::runTool;
using kit::testing::ScratchDir;
using kit::testing::ToolOptions;
using kit::testing::ToolRun;
using kit::testing::TTSCall;
using kit::testing::TTSReply;

constexpr int kCues = 16;

// Each text's clip has a length of its own, so a clip in the wrong place
// changes the dub.
TTSReply clipOf(const TTSCall& call) {
  const std::string text = nlohmann::json::parse(call.body).value("text", "");
  return TTSReply{200, pcmTone(4410 * (3 + text.size() % 9)), -1};
}

std::string talk() {
  std::string vtt = "WEBVTT\n\n";
  for (int i = 0; i < kCues; i++) {
    vtt += fmt::format("00:00:{:02}.000 --> 00:00:{:02}.500\nSentence number {} of the talk{}\n\n",
                       2 * i, 2 * i + 1, i + 1, std::string(i % 5, '!'));
  }
  return vtt;
}

struct RetriesTest : kit::testing::DubcastTest {
  RetriesTest() {
    key = "sk_test_key";
    tts.setResponder(clipOf);
    dir.write("talk.vtt", talk());
  }

  // A dub of the talk into out with its own cache folder; a stall the fake
  // makes fails after a second without progress.
  ToolRun dub(const std::string& out, std::vector<std::string> options = {}) {
    std::vector<std::string> args = {"-v", "talk.vtt", "-o", out, "-t", out + "-cache"};
    args.insert(args.end(), options.begin(), options.end());
    return dubcast(args, {{"KIT_TEST_NO_PROGRESS_SECONDS", "1"}});
  }
};

// The progress of a dub into output, with the names of the output and its
// cache folder made the same.
std::string progressOf(const ToolRun& run, const std::string& output) {
  std::string out = run.out;
  for (const std::string& name : {output + "-cache", output}) {
    for (size_t at; (at = out.find(name)) != std::string::npos;) out.replace(at, name.size(), "O");
  }
  return out;
}

TEST_F(RetriesTest, PassingFaultsOfEveryKindLeaveTheDubOfACleanRun) {
  const ToolRun clean = dub("clean.wav", {"--jobs", "1"});
  ASSERT_EQ(clean.status, 0) << clean.out << clean.err;
  ASSERT_EQ(clean.err, "");
  const size_t cleanCalls = tts.calls().size();
  ASSERT_EQ(cleanCalls, size_t{kCues});

  for (const unsigned seed : {7u, 21u}) {
    SCOPED_TRACE(seed);
    tts.injectFaults(FaultMix{.seed = seed, .rate = 0.5, .stall = std::chrono::seconds(3)});
    const std::string out = fmt::format("faulty-{}.wav", seed);
    const ToolRun faulty = dub(out);
    ASSERT_EQ(faulty.status, 0) << faulty.out << faulty.err;
    EXPECT_EQ(dir.read(out), dir.read("clean.wav"));
    // Four clips at once, and yet the lines of one job.
    EXPECT_EQ(progressOf(faulty, out), progressOf(clean, "clean.wav"));
    EXPECT_TRUE(faulty.err.contains("; trying again in ")) << faulty.err;
    EXPECT_TRUE(faulty.err.contains("(attempt 2 of 5)\n")) << faulty.err;
  }
  // Every kind of fault was met and got through.
  const auto sent = tts.faultsSent();
  for (const char* kind : {"429 Retry-After", "429", "500", "503", "closed", "cut", "stall"}) {
    EXPECT_GT(sent.count(kind), 0u) << kind;
  }
}

TEST_F(RetriesTest, ARefusalEndsTheRunAtOnce) {
  for (const int status : {400, 401}) {
    SCOPED_TRACE(status);
    const size_t before = tts.calls().size();
    tts.setResponder([status](const TTSCall&) {
      return TTSReply{status, R"({"detail":{"status":"invalid_api_key","message":"no"}})", -1};
    });
    const ToolRun run = dub(fmt::format("refused-{}.wav", status), {"--jobs", "1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(tts.calls().size(), before + 1);
    EXPECT_TRUE(run.out.ends_with(
        fmt::format("failed to generate audio for segment 1: non-200 response: {} - "
                    "{{\"detail\":{{\"status\":\"invalid_api_key\",\"message\":\"no\"}}}}\n",
                    status)))
        << run.out;
    EXPECT_FALSE(run.err.contains("trying again"));
    EXPECT_FALSE(run.out.contains("sk_test_key") || run.err.contains("sk_test_key"));
  }
}

TEST_F(RetriesTest, AServiceThatKeepsFailingEndsTheRunAfterTheSetAttempts) {
  tts.setResponder([](const TTSCall&) { return TTSReply{503, "busy", -1}; });
  const ToolRun run = dub("out.wav", {"--jobs", "1", "--retries", "3"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(tts.calls().size(), 3u);
  EXPECT_TRUE(run.out.ends_with(
      "\nfailed to generate audio for segment 1: non-200 response: 503 - busy\n"));
  // One line per retry: what failed, the attempt that comes next, and when.
  const std::string retry = "Segment 1: non-200 response: 503 - busy; trying again in ";
  ASSERT_TRUE(run.err.starts_with(retry)) << run.err;
  const size_t second = run.err.find('\n') + 1;
  EXPECT_TRUE(run.err.substr(0, second).ends_with(" (attempt 2 of 3)\n")) << run.err;
  EXPECT_TRUE(run.err.substr(second).starts_with(retry)) << run.err;
  EXPECT_TRUE(run.err.contains(" (attempt 3 of 3)\nError: failed to generate audio")) << run.err;

  const size_t before = tts.calls().size();
  const ToolRun once = dub("once.wav", {"--jobs", "1", "--retries", "1"});
  EXPECT_EQ(once.status, 1);
  EXPECT_EQ(tts.calls().size(), before + 1);

  const ToolRun invalid = dub("x.wav", {"--retries", "0"});
  EXPECT_EQ(invalid.status, 1);
  EXPECT_EQ(invalid.out, "invalid --retries 0: use 1 or more\n");
  EXPECT_EQ(dub("x.wav", {"--jobs", "-1"}).out, "invalid --jobs -1: use 1 or more\n");
}

TEST_F(RetriesTest, AFullServiceGetsFewerRequestsAtOnce) {
  ASSERT_EQ(dub("clean.wav", {"--jobs", "1"}).status, 0);
  // Two places, and eight clips asked for at once: the service's 429s make
  // the run send fewer, so most requests find a place.
  tts.limitInFlight(2, std::chrono::milliseconds(100));
  const ToolRun run = dub("limited.wav", {"--jobs", "8"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(dir.read("limited.wav"), dir.read("clean.wav"));
  const int refused = tts.faultsSent()["429 in flight"];
  EXPECT_GT(refused, 0);
  EXPECT_LT(refused, kCues);
}

}  // namespace
