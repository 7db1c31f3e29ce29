// The catalogue job as a batch engine runs it: one process per talk, each
// with its own index and its own local disk, all sharing one clip bucket.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/dubcast/dubcast_test.h"
#include "tests/support/bucket_objects.h"
#include "tests/support/fake_speech_service.h"
#include "tests/support/run_tool.h"

namespace {

using kit::testing::pcmTone;
using kit::testing::runTool;
using kit::testing::TestBucket;
using kit::testing::ToolRun;
using kit::testing::TTSCall;
using kit::testing::TTSReply;

constexpr int kTalks = 3;

// Every talk says four sentences in a row that the others say too; a clip is
// kept under its text and its neighbours', so the middle two are the same
// clips in every talk. Talk 0 opens with them; talks 1 and 2 say them only
// after five of their own (and then one more), by when talk 0 has stored
// their clips in the bucket. The sentences name this process, so that the
// bucket holds none of them before the test.
std::string talk(int k) {
  std::vector<std::string> lines;
  for (int i = 0; i < 5; i++) {
    lines.push_back(fmt::format("Talk {} says {} in run {}", k, i, ::getpid()));
  }
  for (int i = 0; i < 4; i++) {
    const std::string shared = fmt::format("Shared sentence {} of run {}", i, ::getpid());
    lines.insert(k == 0 ? lines.begin() + i : lines.end(), shared);
  }
  lines.push_back(fmt::format("Talk {} ends in run {}", k, ::getpid()));
  std::string vtt = "WEBVTT\n\n";
  for (size_t i = 0; i < lines.size(); i++) {
    vtt += fmt::format("00:00:{:02}.000 --> 00:00:{:02}.800\n{}\n\n", 2 * i, 2 * i + 1, lines[i]);
  }
  return vtt;
}

struct CatalogueTest : kit::testing::DubcastTest {
  TestBucket bucket;
  std::string prefix = fmt::format("catalogue-{}-{}/", ::getpid(),
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());

  CatalogueTest() {
    tts.setResponder([](const TTSCall& call) {
      const std::string text = nlohmann::json::parse(call.body).value("text", "");
      return TTSReply{200, pcmTone(4410 * (2 + text.size() % 7)), -1};
    });
    tts.limitInFlight(0, std::chrono::milliseconds(150));
  }

  void SetUp() override {
    KIT_SKIP_UNDER_WINE("the catalogue job is the Linux image's; the Windows zip has none");
    if (const auto& peer = kit::testing::sharedS3rver(); !peer.problem.empty()) {
      GTEST_SKIP() << "no S3 peer: " << peer.problem;
    }
  }

  std::string line(int k) const {
    return fmt::format(
        R"({{"subtitles": "{}", "voice": "Basil", "language": "eng", "output": "{}"}})",
        bucket.url(fmt::format("{}talk{}.vtt", prefix, k)),
        bucket.url(fmt::format("{}dubs/talk{}.wav", prefix, k)));
  }

  std::optional<std::string> dub(int k) const {
    return bucket.get(fmt::format("{}dubs/talk{}.wav", prefix, k));
  }

  // The job for index k, with a local disk of its own and the shared bucket.
  ToolRun job(const std::string& catalogue, const std::string& index) const {
    auto env = kit::testing::s3rverEnvironment(kit::testing::sharedS3rver());
    env["DUBCAST_S3_BUCKET"] = kit::testing::testBucket;
    const std::vector<std::string> args = {"--catalogue", catalogue,      "--index", index,
                                           "--",          "-q",           "--jobs",  "1",
                                           "-t",          "disk-" + index};
    return runTool("dubcatalogue", args, runOptions(env));
  }
};

TEST_F(CatalogueTest, ThreeJobsAtOnceDubTheirTalksAndShareClips) {
  std::string catalogue;
  for (int k = 0; k < kTalks; k++) {
    dir.write(fmt::format("talk{}.vtt", k), talk(k));
    bucket.put(fmt::format("{}talk{}.vtt", prefix, k), talk(k));
    catalogue += line(k) + "\n";
  }
  bucket.put(prefix + "talks.jsonl", catalogue);
  const std::string catalogueUrl = bucket.url(prefix + "talks.jsonl");
  // Each talk alone, on local files, with a cache of its own.
  for (int k = 0; k < kTalks; k++) {
    const ToolRun alone = dubcast({"-v", fmt::format("talk{}.vtt", k), "-o",
                                   fmt::format("alone{}.wav", k), "-t", fmt::format("alone{}", k)});
    ASSERT_EQ(alone.status, 0) << alone.err;
  }
  const size_t before = tts.calls().size();

  std::vector<ToolRun> runs(kTalks);
  std::vector<std::thread> threads;
  for (int k = 0; k < kTalks; k++) {
    threads.emplace_back(
        [&, k] { runs[static_cast<size_t>(k)] = job(catalogueUrl, std::to_string(k)); });
  }
  for (std::thread& thread : threads) thread.join();
  for (int k = 0; k < kTalks; k++) {
    const ToolRun& run = runs[static_cast<size_t>(k)];
    ASSERT_EQ(run.status, 0) << k << ": " << run.err;
    EXPECT_EQ(dub(k), dir.read(fmt::format("alone{}.wav", k))) << k;
  }
  // Every clip synthesised once: the two shared ones by talk 0 alone, of the
  // ten that each talk says.
  std::map<std::string, int> asked;
  const auto calls = tts.calls();
  for (size_t i = before; i < calls.size(); i++) asked[calls[i].body]++;
  EXPECT_EQ(calls.size() - before, size_t{10 * kTalks - 2 * (kTalks - 1)});
  for (const auto& [body, count] : asked) EXPECT_EQ(count, 1) << body;

  // A rerun finds each output there and does nothing: no request, and the
  // object (replaced here by a marker) stays as it is.
  bucket.put(prefix + "dubs/talk1.wav", "finished");
  const size_t done = tts.calls().size();
  const ToolRun rerun = job(catalogueUrl, "1");
  EXPECT_EQ(rerun.status, 0) << rerun.err;
  EXPECT_EQ(rerun.out, "Talk 1: " + bucket.url(prefix + "dubs/talk1.wav") +
                           " is there already; nothing to do\n");
  EXPECT_EQ(tts.calls().size(), done);
  EXPECT_EQ(dub(1), "finished");
}

TEST_F(CatalogueTest, AFailedTalkIsRetriedAlone) {
  // Talk 0's subtitles are not in the bucket yet.
  dir.write("talks.jsonl", line(0) + "\n");
  const ToolRun failed = job("talks.jsonl", "0");
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find(bucket.url(prefix + "talk0.vtt") + ": no such object"),
            std::string::npos)
      << failed.err;
  EXPECT_FALSE(dub(0));
  bucket.put(prefix + "talk0.vtt", talk(0));
  const ToolRun retried = job("talks.jsonl", "0");
  ASSERT_EQ(retried.status, 0) << retried.err;
  EXPECT_TRUE(dub(0));
}

TEST_F(CatalogueTest, ABadCatalogueOrIndexStopsTheJobBeforeAnythingIsMade) {
  bucket.put(prefix + "talk0.vtt", talk(0));
  dir.write("talks.jsonl",
            line(0) + "\n" +
                R"({"subtitles": "talk0.vtt", "voice": "Basil", "output": "local.wav"})" + "\n");
  struct Case {
    std::string catalogue, index, error;
  };
  for (const Case& c : std::vector<Case>{
           {"talks.jsonl", "1", "Error: talks.jsonl, line 2: no field \"language\"\n"},
           {"talks.jsonl", "2",
            "Error: index 2 is past the end of talks.jsonl, which lists 2 talks\n"},
           {"talks.jsonl", "-1", "Error: --index \"-1\" is not a whole number from 0\n"},
           {bucket.url(prefix + "absent.jsonl"), "0",
            "Error: " + bucket.url(prefix + "absent.jsonl") + ": no such object\n"},
       }) {
    const ToolRun run = job(c.catalogue, c.index);
    EXPECT_EQ(run.status, 1) << c.error;
    EXPECT_TRUE(run.err.starts_with(c.error)) << run.err;
  }
  EXPECT_TRUE(tts.calls().empty());
  EXPECT_FALSE(dub(0));
  EXPECT_FALSE(std::filesystem::exists(dir.file("local.wav")));
}

}  // namespace
