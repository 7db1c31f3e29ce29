// Child processes of the tests, started with posix_spawn with everything
// prepared beforehand: a forked child of a test that runs fake servers on
// threads could otherwise block on a lock one of those threads held at the
// fork.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kit::testing {

// Changes to an environment: a value sets the variable, nullopt removes it.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

// This process's environment with changes applied, as NAME=value entries.
std::vector<std::string> environmentWith(const EnvChanges& changes);

struct SpawnSetup {
  // argv[0] names the program: a path with a slash as it is, a bare name
  // looked up on PATH.
  std::vector<std::string> argv;
  std::vector<std::string> env;  // the whole environment, NAME=value
  std::string cwd;               // empty: this process's
  // Descriptors of this process that become the child's 0, 1, 2 (-1: keep).
  int in = -1, out = -1, err = -1;
  // Files opened for standard output and standard error when set (the
  // output truncated, the error likewise).
  std::string outPath, errPath;
  bool ownGroup = false;  // a process group of its own, as a shell gives a job
};

// Starts the child; its process id, or the errno of the failure.
struct Spawned {
  pid_t pid = -1;
  int error = 0;
};
Spawned spawnChild(const SpawnSetup& setup);

// The exit status of a wait status, or 128 + the signal that ended it.
int exitStatusOf(int waitStatus);

// A program run in the background (for the tests that stop it half-way),
// killed and reaped if it still runs when this ends.
class BackgroundRun {
 public:
  explicit BackgroundRun(SpawnSetup setup);
  ~BackgroundRun();
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Whether it has ended, without waiting.
  bool ended();
  // Sends sig to it, or to its group when it has one of its own.
  void signal(int sig) const;
  // Waits for it to end; its wait status (WIFSIGNALED and the like).
  int wait();

 private:
  pid_t pid_ = -1;
  bool ownGroup_ = false;
  std::optional<int> status_;
};

}  // namespace kit::testing
