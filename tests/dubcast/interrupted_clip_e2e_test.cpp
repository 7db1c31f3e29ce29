// A run killed while a clip is still arriving leaves nothing that the next
// run could take for a finished clip: that run synthesises the clip again.
#include <gtest/gtest.h>
#include <signal.h>

#include <httplib.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "tests/dubcast/dubcast_test.h"
#include "tests/support/child_process.h"

namespace {

using kit::testing::pcmTone;

std::vector<std::string> clipFiles(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".wav")) names.push_back(name);
  }
  return names;
}

// An S3 endpoint whose every object exists, is 88200 bytes long, and stalls
// after its first 8820 bytes.
struct StallingBucket {
  httplib::Server server;
  int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread{[this] { server.listen_after_bind(); }};
  std::mutex mutex;
  std::condition_variable changed;
  bool stalled = false, stopping = false;

  StallingBucket() {
    server.Get("/bucket/.*", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(88200, "binary/octet-stream",
                               [this](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset == 0) return sink.write(pcmTone(4410).data(), 8820);
                                 std::unique_lock lock(mutex);
                                 stalled = true;
                                 changed.notify_all();
                                 changed.wait(lock, [this] { return stopping; });
                                 return false;
                               });
    });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~StallingBucket() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    changed.notify_all();
    server.stop();
    thread.join();
  }
  bool waitForStall() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(20), [this] { return stalled; });
  }
};

// The fixture, with a run in the background beside its runs to the end.
struct InterruptedClip : kit::testing::DubcastTest {
  const std::string cache = dir.file("cache");

  kit::testing::BackgroundRun startDubcast(const std::vector<std::string>& args,
                                           const kit::testing::EnvChanges& env = {}) const {
    kit::testing::SpawnSetup setup = kit::testing::toolSetup("dubcast", args, runOptions(env));
    setup.outPath = "/dev/null";
    return kit::testing::BackgroundRun(setup);
  }
};

TEST_F(InterruptedClip, AKilledDownloadLeavesNoClip) {
  KIT_SKIP_UNDER_WINE("the test stops the program with a Unix signal");
  StallingBucket bucket;
  kit::testing::BackgroundRun run =
      startDubcast({"--say", "Hello", "-t", cache, "-o", dir.file("out.wav")},
                   {{"DUBCAST_S3_BUCKET", "bucket"},
                    {"AWS_ENDPOINT_URL_S3", "http://127.0.0.1:" + std::to_string(bucket.port)},
                    {"AWS_REGION", "us-east-1"},
                    {"AWS_ACCESS_KEY_ID", "id"},
                    {"AWS_SECRET_ACCESS_KEY", "secret"}});
  ASSERT_TRUE(run.started());
  const bool stalled = bucket.waitForStall();
  run.signal(SIGKILL);
  run.wait();
  ASSERT_TRUE(stalled) << "the run never reached the bucket";
  // The download was under way, yet nothing is left: no clip, and no
  // temporary file either.
  EXPECT_TRUE(std::filesystem::is_empty(cache));
  EXPECT_EQ(clipFiles(cache), std::vector<std::string>{});
  EXPECT_TRUE(tts.calls().empty());
}

TEST_F(InterruptedClip, ASynthesisIsMadeAgainByTheNextRun) {
  const std::vector<std::string> args = {"--say", "Hello there", "-t",
                                         cache,   "-o",          dir.file("out.wav")};

  // First run: the service sends a tenth of the clip and stalls; the run is killed.
  tts.script({{200, pcmTone(44100), 8820}});
  kit::testing::BackgroundRun first = startDubcast(args);
  ASSERT_TRUE(first.started());
  const bool stalled = tts.waitForStall(20000);
  first.signal(SIGKILL);
  first.wait();
  ASSERT_TRUE(stalled) << "the run never reached the service";
  EXPECT_EQ(clipFiles(cache), std::vector<std::string>{});

  // Second run: the service answers in full, and the clip is made anew.
  const auto run = dubcast(args);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out.find("found in local cache"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Generating audio for segment 1/1"), std::string::npos) << run.out;
  EXPECT_EQ(tts.calls().size(), 2u);
  EXPECT_EQ(clipFiles(cache).size(), 1u);
}

}  // namespace
