/*
 * Runs real shell scripts through a ProcessStream and checks what is streamed, what is kept of
 * standard error, how the end is reported and that no child is left behind. Scripts and pid files
 * live in a ScratchDir of each test. The first tests drain the output and then finish the stream;
 * the last two follow a child through /proc by the pid it wrote, once its stream is destroyed or
 * its starter killed.
 */
#include "internal/base/platform/process_stream.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/scratch.h"

namespace base {
namespace {

using kit::testing::ScratchDir;

// Puts a /bin/sh line before body and sets mode 0755, as the file is started directly and not
// handed to a shell.
std::string script(const ScratchDir& dir, const std::string& name, const std::string& body) {
  const std::string path = dir.write(name, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
  return path;
}

// Collects pieces of up to 4096 bytes until a read gives 0, which a pipe does once its write ends
// are all closed.
std::string readAll(ProcessStream& stream) {
  std::string all;
  char buffer[4096];
  for (;;) {
    const size_t got = stream.output.read(buffer, sizeof buffer).value();
    if (got == 0) return all;
    all.append(buffer, got);
  }
}

TEST(ProcessStream, StreamsTheOutputWhileStandardErrorCannotBlockTheChild) {
  ScratchDir dir;
  // More on standard error than a pipe holds, before and between the output.
  const std::string tool = script(dir, "tool",
                                  "head -c 200000 /dev/zero | tr '\\0' e >&2\n"
                                  "printf '%s|' \"$@\"\nhead -c 300000 /dev/zero\n"
                                  "read line && echo got-input\nprintf 'the end' >&2\n");
  // A shell in between would split "a b" and expand $HOME; both must arrive as written.
  auto stream = startProcessStream(tool, {"a b", "-x", "$HOME"});
  ASSERT_TRUE(stream) << stream.error().message;
  const std::string output = readAll(*stream);
  // No got-input follows the zeros: standard input is at its end at once, so the script's read
  // fails.
  EXPECT_EQ(output, "a b|-x|$HOME|" + std::string(300000, '\0'));
  const ChildRun run = finishProcessStream(*stream);
  EXPECT_FALSE(run.error) << run.error->message;
  // 200007 bytes were written and the last 65536 are kept: 65529 times 'e', then the 7 of "the
  // end".
  EXPECT_EQ(run.output, std::string(64 * 1024 - 7, 'e') + "the end");
}

TEST(ProcessStream, ReportsHowTheChildEnded) {
  ScratchDir dir;
  auto failing =
      startProcessStream(script(dir, "fails", "echo partial; echo oops >&2; exit 3\n"), {});
  ASSERT_TRUE(failing);
  EXPECT_EQ(readAll(*failing), "partial\n");
  ChildRun run = finishProcessStream(*failing);
  ASSERT_TRUE(run.error);
  EXPECT_EQ(run.error->message, "exit status 3");
  EXPECT_EQ(run.output, "oops\n");

  // Output left unread: the child is not waited for for ever, and fails
  // (by the signal, or by the write error where the signal is ignored).
  auto endless = startProcessStream(script(dir, "endless", "exec yes\n"), {});
  ASSERT_TRUE(endless);
  run = finishProcessStream(*endless);
  ASSERT_TRUE(run.error);
  EXPECT_TRUE(run.error->message == "signal: broken pipe" || run.error->message == "exit status 1")
      << run.error->message;

  // A program that cannot be started is reported by the start itself, not by finishing.
  const auto missing = startProcessStream(dir.file("missing"), {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message,
            "fork/exec " + dir.file("missing") + ": no such file or directory");
}

TEST(ProcessStream, AChildAbandonedRunningIsStopped) {
  ScratchDir dir;
  const std::string pidFile = dir.file("pid");
  {
    auto stream = startProcessStream(
        script(dir, "sleeper", "echo $$ > " + pidFile + "\necho ready\nexec sleep 600\n"), {});
    ASSERT_TRUE(stream);
    char c;
    // "ready" is written after the pid, so this read makes sure the pid file is complete before
    // the stream is destroyed. The exec keeps the shell's pid for sleep.
    ASSERT_EQ(stream->output.read(&c, 1).value(), 1u);
  }
  const std::string pid = dir.read("pid");
  ASSERT_FALSE(pid.empty());
  // Stopped and reaped: no such process is left.
  EXPECT_FALSE(std::filesystem::exists("/proc/" + pid.substr(0, pid.size() - 1)));
}

// Whether the process has ended: gone, or a zombie left for its new parent
// to reap.
bool ended(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  // A process that is gone has no stat file to read.
  if (!std::getline(stat, line)) return true;
  // The name stands in parentheses and may hold some itself, so the last one counts: in "12
  // (sleep) Z 1" it is at 9, and the state at 11.
  const size_t name = line.rfind(')');
  return name == std::string::npos || line.substr(name + 2, 1) == "Z";
}

TEST(ProcessStream, AChildEndsWithTheProcessThatStartedItHoweverThatEnds) {
  ScratchDir dir;
  const std::string pidFile = dir.file("pid");
  // The pid is written under another name and then moved, so the file never appears half written
  // to the loop that waits for it.
  const std::string sleeper = script(
      dir, "sleeper",
      "echo $$ > " + pidFile + ".new\nmv " + pidFile + ".new " + pidFile + "\nexec sleep 600\n");
  // A separate process starts the child, because it has to be killed without running its
  // destructors.
  const pid_t starter = ::fork();
  ASSERT_GE(starter, 0);
  if (starter == 0) {
    auto stream = startProcessStream(sleeper, {});
    for (;;) ::pause();  // killed below, with no chance to stop the child itself
  }
  // Waits at most 500 times 10 ms, about five seconds.
  for (int tries = 0; tries < 500 && !std::filesystem::exists(pidFile); tries++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(starter, SIGKILL);
  ::waitpid(starter, nullptr, 0);
  std::string pid = dir.read("pid");
  ASSERT_FALSE(pid.empty());
  pid.pop_back();
  // The sleeper is not this process's child, so its end can only be polled for, not waited for.
  for (int tries = 0; tries < 500 && !ended(pid); tries++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(ended(pid)) << "the child of a killed process still runs";
  // After a failure, keeps the sleeper from running on for its 600 seconds.
  if (!ended(pid)) ::kill(std::stoi(pid), SIGKILL);
}

}  // namespace
}  // namespace base
