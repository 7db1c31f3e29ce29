/*
 * Finds programs on PATH and runs them as children by fork and execve. For captured output
 * runProgram makes a pipe; spawnChild forks and learns through a second pipe whether the exec
 * succeeded; waitForChild reaps the child and turns its status into an error or none. Captured
 * output is read to its end before the wait, since a child blocked on a full pipe would never
 * exit.
 */
#include "internal/base/platform/process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>
#include <vector>

#include "internal/base/core/text.h"
#include "internal/base/platform/environment.h"
#include "internal/base/platform/spawn_posix.h"

namespace base {
namespace {

bool isExecutableFile(const std::string& path) {
  struct stat st {};
  // The regular-file test is needed because folders usually carry execute permission too; stat
  // follows links, so a link to a program counts.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string signalText(int sig) {
  switch (sig) {
    case SIGKILL:
      return "killed";
    case SIGTERM:
      return "terminated";
    case SIGINT:
      return "interrupt";
    case SIGSEGV:
      return "segmentation fault";
    case SIGABRT:
      return "aborted";
    default: {
      std::string text = ::strsignal(sig);
      if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
      return text;
    }
  }
}

// The forked child's part: standard streams in place, then the program.
// Bound to the parent by PR_SET_PDEATHSIG, checked against a parent that
// ended before the call.
[[noreturn]] void execChild(pid_t parent, const std::string& path, char* const* argv,
                            char* const* env, ChildStreams streams, int report) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(127);
  // A signal mask survives execve: signals blocked in the calling thread, as NameBeingMade blocks
  // them, would otherwise stay blocked in the program.
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  const int input = ::open("/dev/null", O_RDONLY);
  bool placed = input >= 0 && ::dup2(input, STDIN_FILENO) >= 0;
  // The copy dup2 makes lacks the close-on-exec flag, so it outlives the exec while the pipe's own
  // descriptors close.
  if (streams.output >= 0) placed = placed && ::dup2(streams.output, STDOUT_FILENO) >= 0;
  if (streams.error >= 0) placed = placed && ::dup2(streams.error, STDERR_FILENO) >= 0;
  if (placed) ::execve(path.c_str(), argv, env);
  // Still the errno of the first step that failed, since each && skips the calls after a failure.
  const int error = errno;
  (void)!::write(report, &error, sizeof error);
  ::_exit(127);
}

}  // namespace

Result<std::string> lookPath(const std::string& name) {
  auto notFound = [&] {
    return fail("exec: " + quote(name) + ": executable file not found in $PATH");
  };
  if (name.find('/') != std::string::npos) {
    if (isExecutableFile(name)) return name;
    return notFound();
  }
  const std::string path = environmentValue("PATH");
  std::string_view dirs = path;
  while (true) {
    const size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    // An empty entry means the current folder: for "ls" and a PATH of "/bin::/usr/bin" the
    // candidates are "/bin/ls", "./ls" and "/usr/bin/ls".
    const std::string candidate = std::string(dir.empty() ? "." : dir) + "/" + name;
    if (isExecutableFile(candidate)) return candidate;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return notFound();
}

ChildRun runProgram(const std::string& path, const std::vector<std::string>& args,
                    ChildOutput output) {
  ChildRun run;
  int pipeFds[2] = {-1, -1};
  ChildStreams streams;
  if (output == ChildOutput::Capture) {
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
      run.error = Error{"pipe: " + systemErrorText(errno)};
      return run;
    }
    streams = {pipeFds[1], pipeFds[1]};
  }
  pid_t pid = 0;
  const int spawned = spawnChild(pid, path, args, streams);
  // The parent's own write end must be closed before reading: while it stayed open, read would
  // never report the end of the output.
  if (output == ChildOutput::Capture) {
    ::close(pipeFds[1]);
    if (spawned == 0) {
      char buf[1 << 14];
      for (;;) {
        const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        run.output.append(buf, static_cast<size_t>(n));
      }
    }
    ::close(pipeFds[0]);
  }
  if (spawned != 0) {
    run.error = Error{"fork/exec " + path + ": " + systemErrorText(spawned)};
    return run;
  }
  run.error = waitForChild(pid);
  return run;
}

int spawnChild(pid_t& pid, const std::string& path, const std::vector<std::string>& args,
               ChildStreams streams) {
  // Everything the child needs is made before the fork: after it, in a
  // process of several threads, only async-signal-safe calls are allowed.
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> variables = childEnvironment();
  std::vector<char*> env;
  env.reserve(variables.size() + 1);
  // These pointers lead into the strings of variables, which must stay unchanged until the fork
  // has copied them.
  for (std::string& variable : variables) env.push_back(variable.data());
  env.push_back(nullptr);
  // The child writes the errno of a failed exec here; a successful exec
  // closes it.
  int report[2] = {-1, -1};
  if (::pipe2(report, O_CLOEXEC) != 0) return errno;
  const pid_t parent = ::getpid();
  // The child's PR_SET_PDEATHSIG fires when the thread that forked it ends, even if the process
  // goes on, so the calling thread must outlive the child.
  pid = ::fork();
  if (pid < 0) {
    const int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return error;
  }
  if (pid == 0) execChild(parent, path, argv.data(), env.data(), streams, report[1]);
  ::close(report[1]);
  int error = 0;
  ssize_t got = 0;
  while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  // Nothing read means the exec closed the pipe and the program runs. A whole int is the child's
  // errno: that child is reaped here, because the caller gets an error and does not wait for it.
  if (got != static_cast<ssize_t>(sizeof error)) return 0;
  (void)waitForChild(pid);
  return error;
}

std::optional<Error> waitForChild(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Error{"wait: " + systemErrorText(errno)};
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    return Error{"exit status " + std::to_string(WEXITSTATUS(status))};
  }
  if (WIFSIGNALED(status)) return Error{"signal: " + signalText(WTERMSIG(status))};
  return std::nullopt;
}

}  // namespace base
