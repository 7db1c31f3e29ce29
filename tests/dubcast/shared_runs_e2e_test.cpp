// Several dubcast processes at once over one cache folder and one S3
// bucket, as a team or a batch of machines runs them: talks that share
// sentences share clips, and every process still finishes with its own
// dub, byte for byte that of a run alone.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/dubcast/dubcast_test.h"
#include "tests/support/fake_speech_service.h"
#include "tests/support/run_tool.h"
#include "tests/support/s3rver.h"
#include "tests/support/scratch.h"

namespace {

using kit::testing::FakeTTS;
using kit::testing::pcmTone;
using kit::testing::runTool;
using kit::testing::ScratchDir;
using kit::testing::ToolOptions;
using kit::testing::ToolRun;
using kit::testing::TTSCall;
using kit::testing::TTSReply;

constexpr int kTalks = 4;
constexpr int kCuesPerTalk = 12;

// Talk k speaks sentences 3k to 3k + 11 of one pool, so neighbouring talks
// share most of their clips. The sentences name this process, so that the
// bucket holds none of them before the test.
std::string talk(int k) {
  std::string vtt = "WEBVTT\n\n";
  for (int i = 0; i < kCuesPerTalk; i++) {
    vtt += fmt::format("00:00:{:02}.000 --> 00:00:{:02}.800\nSentence {} of run {}{}\n\n", 2 * i,
                       2 * i + 1, 3 * k + i, ::getpid(), std::string(i % 4, '.'));
  }
  return vtt;
}

struct SharedRunsTest : kit::testing::DubcastTest {
  SharedRunsTest() {
    tts.setResponder([](const TTSCall& call) {
      const std::string text = nlohmann::json::parse(call.body).value("text", "");
      return TTSReply{200, pcmTone(4410 * (2 + text.size() % 7)), -1};
    });
    // Slow enough that the runs overlap.
    tts.limitInFlight(0, std::chrono::milliseconds(50));
    for (int k = 0; k < kTalks; k++) dir.write(fmt::format("talk{}.vtt", k), talk(k));
  }

  ToolRun dub(int k, const std::string& out, const std::string& cache, bool bucket) {
    const auto& peer = kit::testing::sharedS3rver();
    kit::testing::EnvChanges env;
    if (bucket) {
      env = kit::testing::s3rverEnvironment(peer);
      env["DUBCAST_S3_BUCKET"] = kit::testing::testBucket;
    }
    return dubcast({"-v", fmt::format("talk{}.vtt", k), "-o", out, "-t", cache}, env);
  }

  // Runs talks 0 .. count - 1 at once into one cache folder and the bucket.
  std::vector<ToolRun> dubAtOnce(int count, const std::string& cache) {
    std::vector<ToolRun> runs(static_cast<size_t>(count));
    std::vector<std::thread> threads;
    for (int k = 0; k < count; k++) {
      threads.emplace_back([&, k] {
        runs[static_cast<size_t>(k)] = dub(k, fmt::format("{}-{}.wav", cache, k), cache, true);
      });
    }
    for (std::thread& t : threads) t.join();
    return runs;
  }
};

TEST_F(SharedRunsTest, EveryProcessFinishesWithItsOwnDub) {
  if (const auto& peer = kit::testing::sharedS3rver(); !peer.problem.empty()) {
    GTEST_SKIP() << "no S3 peer: " << peer.problem;
  }
  // Each talk alone, with a cache of its own and no bucket.
  for (int k = 0; k < kTalks; k++) {
    const ToolRun alone =
        dub(k, fmt::format("alone-{}.wav", k), fmt::format("alone-cache-{}", k), false);
    ASSERT_EQ(alone.status, 0) << alone.out << alone.err;
  }
  const size_t made = tts.calls().size();

  for (const int count : {2, 4}) {
    SCOPED_TRACE(count);
    const std::string cache = fmt::format("shared{}", count);
    const auto runs = dubAtOnce(count, cache);
    for (int k = 0; k < count; k++) {
      SCOPED_TRACE(k);
      const ToolRun& run = runs[static_cast<size_t>(k)];
      ASSERT_EQ(run.status, 0) << run.out << run.err;
      EXPECT_EQ(dir.read(fmt::format("{}-{}.wav", cache, k)),
                dir.read(fmt::format("alone-{}.wav", k)));
    }
    // Only finished clips in the folder: no temporary file left, none cut.
    for (const auto& entry : std::filesystem::directory_iterator(dir.file(cache))) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name.ends_with(".wav") && name.size() == 36) << name;
    }
  }
  // Clips the first round put in the bucket were not made again.
  EXPECT_LT(tts.calls().size() - made, size_t{6 * kCuesPerTalk});
}

}  // namespace
