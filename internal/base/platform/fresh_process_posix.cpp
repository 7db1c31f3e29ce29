#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "internal/base/platform/file.h"
#include "internal/base/platform/fresh_process.h"

namespace base {
namespace {

// The child's answer on the pipe: one byte, then the bytes or the message.
constexpr char kDone = '0';
constexpr char kFailed = '1';

Result<std::string> readAll(int fd) {
  std::string data;
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("read from child: " + systemErrorText(errno));
    if (n == 0) return data;
    data.append(buf, static_cast<size_t>(n));
  }
}

}  // namespace

Result<std::string> runInFreshProcess(const FreshWork& work, std::string_view input) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail("pipe: " + systemErrorText(errno));
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int e = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return fail("fork: " + systemErrorText(e));
  }
  if (pid == 0) {
    ::close(fds[0]);
    const auto result = work.run(input);
    const std::string answer = result ? kDone + *result : kFailed + result.error().message;
    // _exit: the parent's buffered output and exit handlers are not the child's.
    File pipe;
    pipe.path = "pipe";
    pipe.native = fds[1];
    ::_exit(pipe.write(answer) ? 0 : 1);
  }
  ::close(fds[1]);
  auto answer = readAll(fds[0]);
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!answer) return std::unexpected(answer.error());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || answer->empty()) {
    return fail(WIFSIGNALED(status)
                    ? fmt::format("the child process ended by signal {}", WTERMSIG(status))
                    : "the child process ended without an answer");
  }
  if ((*answer)[0] == kFailed) return fail(answer->substr(1));
  return answer->substr(1);
}

// A forked child runs the work where it was asked for.
std::optional<int> serveFreshWork(std::span<const FreshWork> works) {
  (void)works;
  return std::nullopt;
}

}  // namespace base
