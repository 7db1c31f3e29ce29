// A run killed while it writes its output leaves nothing behind: no
// half-written file, and no temporary one either.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/run_tool.h"
#include "tests/support/scratch.h"

extern char** environ;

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
  ScratchDir dir;
  const std::string outputs = dir.file("outputs");
  std::filesystem::create_directories(outputs);
  // An hour of timeline: the output takes a while to write.
  dir.write("talk.vtt",
            "WEBVTT\n\n00:00.000 --> 00:01.000\nHi\n\n01:00:00.000 --> 01:00:01.000\nBye\n");
  const std::string program = kit::testing::binPath("dubcast");
  std::vector<std::string> args = {program,           "--vtt",     dir.file("talk.vtt"),
                                   "--voice",         "espeak:en", "-t",
                                   dir.file("clips"), "-o",        outputs + "/out.wav"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);

  bool caught = false;
  int status = 0;
  bool ended = false;
  while (!caught && !ended) {
    caught = writesInto(pid, outputs + "/");
    ended = !caught && ::waitpid(pid, &status, WNOHANG) == pid;
  }
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(caught) << "the output was never seen being written";
  ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(outputs)) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{});
}

}  // namespace
