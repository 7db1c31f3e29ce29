// A run killed while it writes its output leaves nothing behind: no
// half-written file, and no temporary one either.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>

#include "tests/support/child_process.h"
#include "tests/support/run_tool.h"
#include "tests/support/scratch.h"

namespace {

using kit::testing::ScratchDir;

// Whether process pid holds open a file below folder (named or not).
bool writesInto(pid_t pid, const std::string& folder) {
  std::error_code ec;
  for (const auto& fd :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
    if (!ec && target.starts_with(folder)) return true;
  }
  return false;
}

TEST(KilledOutput, AKillWhileTheOutputIsWrittenLeavesNothing) {
  KIT_SKIP_UNDER_WINE("the test stops the program with a Unix signal");
  ScratchDir dir;
  const std::string outputs = dir.file("outputs");
  std::filesystem::create_directories(outputs);
  // An hour of timeline: the output takes a while to write.
  dir.write("talk.vtt",
            "WEBVTT\n\n00:00.000 --> 00:01.000\nHi\n\n01:00:00.000 --> 01:00:01.000\nBye\n");
  kit::testing::SpawnSetup setup =
      kit::testing::toolSetup("dubcast", {"--vtt", dir.file("talk.vtt"), "--voice", "espeak:en",
                                          "-t", dir.file("clips"), "-o", outputs + "/out.wav"});
  setup.outPath = "/dev/null";
  kit::testing::BackgroundRun run(setup);
  ASSERT_TRUE(run.started());

  bool caught = false;
  while (!caught && !run.ended()) caught = writesInto(run.pid(), outputs + "/");
  if (caught) run.signal(SIGKILL);
  const int status = run.wait();
  ASSERT_TRUE(caught) << "the output was never seen being written";
  ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(outputs)) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{});
}

}  // namespace
