/*
 * Checks lookPath and runProgram against small scripts in a ScratchDir: the search along PATH,
 * captured output, the wording of failures and the variables a child receives. Some tests change
 * this process's own environment, which the calls under test work from, and put it back so that
 * later tests are not affected.
 */
#include "internal/base/platform/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <optional>

#include "tests/support/scratch.h"

namespace base {
namespace {

using kit::testing::ScratchDir;

// Sets PATH for one test.
struct PathOverride {
  // Initialised before the constructor's body runs, so it holds the PATH from before the change.
  std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  explicit PathOverride(const std::string& value) { ::setenv("PATH", value.c_str(), 1); }
  // Runs also when a failed ASSERT leaves the test early.
  ~PathOverride() { ::setenv("PATH", saved.c_str(), 1); }
};

// Returns the path of a new script; its execute bits set it apart from the plain files that
// dir.write leaves.
std::string script(const ScratchDir& dir, const std::string& name, const std::string& body) {
  const std::string path = dir.write(name, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
  return path;
}

TEST(Process, LookPathFindsExecutablesOnlyOnThePath) {
  ScratchDir dir;
  script(dir, "tool", "exit 0\n");
  dir.write("data", "not executable");
  // The first folder does not exist, so the search has to go on past it.
  PathOverride path("/nonexistent:" + dir.path);
  EXPECT_EQ(lookPath("tool").value(), dir.file("tool"));
  // The file is in a folder of PATH but cannot be executed, which counts as not found.
  const auto missing = lookPath("data");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "exec: \"data\": executable file not found in $PATH");
  EXPECT_EQ(lookPath(dir.file("tool")).value(), dir.file("tool"));
}

TEST(Process, CapturesBothStreamsInOrderWithArgumentsUntouchedByAShell) {
  ScratchDir dir;
  const std::string tool = script(dir, "tool",
                                  "printf 'out:%s|' \"$@\"; printf 'err|' >&2; printf 'more'; "
                                  "read line && echo got-input\nexit 0\n");
  // printf repeats its format for each argument, so every one shows up apart. "err" between the
  // outputs proves that both streams are captured in the order written.
  const ChildRun run = runProgram(tool, {"a b", "$HOME", ";ls"}, ChildOutput::Capture);
  EXPECT_FALSE(run.error);
  EXPECT_EQ(run.output, "out:a b|out:$HOME|out:;ls|err|more");
}

TEST(Process, ReportsExitStatusSignalAndStartFailure) {
  ScratchDir dir;
  ChildRun run = runProgram(script(dir, "fails", "echo oops; exit 3\n"), {}, ChildOutput::Capture);
  ASSERT_TRUE(run.error);
  EXPECT_EQ(run.error->message, "exit status 3");
  EXPECT_EQ(run.output, "oops\n");

  // The shell kills itself, so there is a signal to report and no exit status.
  run = runProgram(script(dir, "killed", "kill -9 $$\n"), {}, ChildOutput::Capture);
  ASSERT_TRUE(run.error);
  EXPECT_EQ(run.error->message, "signal: killed");

  // Without an execute bit the start itself fails, and the error names the path.
  const std::string notExecutable = dir.write("plain", "x");
  run = runProgram(notExecutable, {}, ChildOutput::Inherit);
  ASSERT_TRUE(run.error);
  EXPECT_EQ(run.error->message, "fork/exec " + notExecutable + ": permission denied");
}

// Children get what a converter uses and nothing else: no key, whatever its
// name, and no address or setting that may carry one.
TEST(Process, ChildrenGetOnlyTheEnvironmentConvertersUse) {
  // True marks a variable that must reach the child, false one that must not.
  const std::map<std::string, bool> variables = {
      {"OPENAI_API_KEY", false},
      {"ELEVENLABS_API_KEY", false},
      {"AWS_SECRET_ACCESS_KEY", false},
      {"GITHUB_PAT", false},
      {"DATABASE_URL", false},
      {"ELEVENLABS_BASE_URL", false},
      {"GCP_CREDENTIALS", false},
      {"AWS_ACCESS_KEY_ID", false},
      {"LANG", true},
      {"LC_MESSAGES", true},
      {"TZ", true},
      {"HOME", true},
  };
  std::map<std::string, std::optional<std::string>> saved;
  for (const auto& [name, kept] : variables) {
    const char* value = std::getenv(name.c_str());
    // nullopt records a variable that was not set, so that it is unset again and not left empty.
    saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
    ::setenv(name.c_str(), "value-of-the-variable", 1);
  }
  ScratchDir dir;
  const ChildRun run = runProgram(script(dir, "printenv", "env\n"), {}, ChildOutput::Capture);
  // Restored before the assertions, because a failed ASSERT returns from the test at once.
  for (const auto& [name, value] : saved) {
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
  ASSERT_FALSE(run.error);
  for (const auto& [name, kept] : variables) {
    // All variables were given the same value, so only the name can decide which ones pass.
    EXPECT_EQ(run.output.find(name + "=value-of-the-variable\n") != std::string::npos, kept)
        << name;
  }
  // PATH keeps its real value, as the script needs it to find env.
  EXPECT_NE(run.output.find("PATH="), std::string::npos);
}

}  // namespace
}  // namespace base
