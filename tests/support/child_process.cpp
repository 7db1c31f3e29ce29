/*
 * Starts programs with posix_spawn and follows them to their end. spawnChild turns a setup into
 * arrays, file actions and attributes before its one spawn call. BackgroundRun keeps the process
 * id and, once waitpid has reaped the child, the wait status. Its other methods look at that
 * status first, because a child can be reaped only once.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace kit::testing {
namespace {

// The pointers lead into texts, which must outlive them unchanged. The null at the end is how the
// spawn call finds the length.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> p;
  for (std::string& t : texts) p.push_back(t.data());
  p.push_back(nullptr);
  return p;
}

}  // namespace

std::vector<std::string> environmentWith(const EnvChanges& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; e++) {
    const std::string entry = *e;
    // Changed variables are left out here and added below, so none appears twice.
    if (!changes.contains(entry.substr(0, entry.find('=')))) env.push_back(entry);
  }
  for (const auto& [name, value] : changes) {
    if (value) env.push_back(name + "=" + *value);
  }
  return env;
}

Spawned spawnChild(const SpawnSetup& setup) {
  std::vector<std::string> argvTexts = setup.argv;
  std::vector<std::string> envTexts = setup.env;
  const std::vector<char*> argv = pointers(argvTexts);
  const std::vector<char*> envp = pointers(envTexts);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child carries out the actions in the order they are added. A path therefore wins over a
  // descriptor for the same stream, and as the change of directory comes last, a relative outPath
  // is resolved against this process's directory.
  if (setup.in >= 0) posix_spawn_file_actions_adddup2(&actions, setup.in, 0);
  if (setup.out >= 0) posix_spawn_file_actions_adddup2(&actions, setup.out, 1);
  if (setup.err >= 0) posix_spawn_file_actions_adddup2(&actions, setup.err, 2);
  constexpr int kWritten = O_WRONLY | O_CREAT | O_TRUNC;
  if (!setup.outPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, setup.outPath.c_str(), kWritten, 0644);
  }
  if (!setup.errPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, 2, setup.errPath.c_str(), kWritten, 0644);
  }
  if (!setup.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, setup.cwd.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (setup.ownGroup) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group with the child's own id, which lets BackgroundRun::signal reach it
    // as -pid_.
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  Spawned spawned;
  spawned.error =
      ::posix_spawnp(&spawned.pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  if (spawned.error != 0) spawned.pid = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return spawned;
}

int exitStatusOf(int waitStatus) {
  // A child ended by SIGKILL, signal 9, gives 137, as in a shell.
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

BackgroundRun::BackgroundRun(SpawnSetup setup) : ownGroup_(setup.ownGroup) {
  pid_ = spawnChild(setup).pid;
}

BackgroundRun::~BackgroundRun() {
  if (!started() || status_) return;
  signal(SIGKILL);
  wait();
}

bool BackgroundRun::ended() {
  if (status_) return true;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
  status_ = status;
  return true;
}

void BackgroundRun::signal(int sig) const { ::kill(ownGroup_ ? -pid_ : pid_, sig); }

int BackgroundRun::wait() {
  if (!status_) {
    int status = 0;
    // A signal handled by this process can interrupt the wait, which is then taken up again.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    status_ = status;
  }
  return *status_;
}

}  // namespace kit::testing
