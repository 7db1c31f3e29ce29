// A run killed while a clip is still arriving leaves nothing that the next
// run could take for a finished clip: that run synthesises the clip again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <httplib.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "tests/support/fake_speech_service.h"
#include "tests/support/run_tool.h"
#include "tests/support/scratch.h"

extern char** environ;

namespace {

using kit::testing::FakeTTS;
using kit::testing::pcmTone;
using kit::testing::ScratchDir;
using kit::testing::ToolOptions;

std::vector<std::string> clipFiles(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".wav")) names.push_back(name);
  }
  return names;
}

using Env = std::map<std::string, std::optional<std::string>>;

// Starts the tool in the background with env applied, its output discarded.
pid_t spawnDubcast(const std::vector<std::string>& args, const Env& env) {
  std::vector<std::string> envText;
  for (char** e = environ; *e; e++) {
    const std::string entry = *e;
    if (!env.contains(entry.substr(0, entry.find('=')))) envText.push_back(entry);
  }
  for (const auto& [name, value] : env) {
    if (value) envText.push_back(name + "=" + *value);
  }
  const std::string program = kit::testing::binPath("dubcast");
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
    pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return pid;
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

TEST(InterruptedClip, AKilledDownloadLeavesNoClip) {
  ScratchDir dir;
  StallingBucket bucket;
  FakeTTS tts;
  const std::string cache = dir.file("cache");
  const Env env = {{"ELEVENLABS_API_KEY", "test-key"},
                   {"ELEVENLABS_BASE_URL", tts.baseURL()},
                   {"DUBCAST_S3_BUCKET", "bucket"},
                   {"AWS_ENDPOINT_URL_S3", "http://127.0.0.1:" + std::to_string(bucket.port)},
                   {"AWS_REGION", "us-east-1"},
                   {"AWS_ACCESS_KEY_ID", "id"},
                   {"AWS_SECRET_ACCESS_KEY", "secret"},
                   {"AWS_EC2_METADATA_DISABLED", "true"},
                   {"HOME", dir.path}};
  const pid_t pid = spawnDubcast({"--say", "Hello", "-t", cache, "-o", dir.file("out.wav")}, env);
  ASSERT_GT(pid, 0);
  const bool stalled = bucket.waitForStall();
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ASSERT_TRUE(stalled) << "the run never reached the bucket";
  // The download was under way, yet nothing is left: no clip, and no
  // temporary file either.
  EXPECT_TRUE(std::filesystem::is_empty(cache));
  EXPECT_EQ(clipFiles(cache), std::vector<std::string>{});
  EXPECT_TRUE(tts.calls().empty());
}

TEST(InterruptedClip, ASynthesisIsMadeAgainByTheNextRun) {
  ScratchDir dir;
  FakeTTS tts;
  const std::string cache = dir.file("cache");
  const Env env = {{"ELEVENLABS_API_KEY", "test-key"},
                   {"ELEVENLABS_BASE_URL", tts.baseURL()},
                   {"DUBCAST_S3_BUCKET", std::nullopt},
                   {"HOME", dir.path}};
  const std::vector<std::string> args = {"--say", "Hello there", "-t",
                                         cache,   "-o",          dir.file("out.wav")};

  // First run: the service sends a tenth of the clip and stalls; the run is killed.
  tts.script({{200, pcmTone(44100), 8820}});
  const pid_t pid = spawnDubcast(args, env);
  ASSERT_GT(pid, 0);
  const bool stalled = tts.waitForStall(20000);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ASSERT_TRUE(stalled) << "the run never reached the service";
  EXPECT_EQ(clipFiles(cache), std::vector<std::string>{});

  // Second run: the service answers in full, and the clip is made anew.
  ToolOptions options;
  options.cwd = dir.path;
  options.env = env;
  const auto run = kit::testing::runTool("dubcast", args, options);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out.find("found in local cache"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Generating audio for segment 1/1"), std::string::npos) << run.out;
  EXPECT_EQ(tts.calls().size(), 2u);
  EXPECT_EQ(clipFiles(cache).size(), 1u);
}

}  // namespace
