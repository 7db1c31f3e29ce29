/*
 * Starts a child with its output on a pipe and its errors in an unnamed file, and ends it in one
 * of two ways: finishing closes the read end and waits, stopping also kills. Both take the process
 * out of the stream, so whichever comes second finds -1 and does nothing.
 */
#include "internal/base/platform/process_stream.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "internal/base/platform/folders.h"
#include "internal/base/platform/process_stream_side.h"
#include "internal/base/platform/spawn_posix.h"

namespace base {
namespace {

File fileOf(int fd, std::string name) {
  File file;
  file.native = fd;
  file.path = std::move(name);
  return file;
}

// A file that has no name, gone when closed: in memory where the system
// offers that, so that no folder needs to be writable, else in the
// temporary folder.
Result<File> unnamedFile() {
  int fd = ::memfd_create("standard error", MFD_CLOEXEC);
  if (fd >= 0) return fileOf(fd, "standard error");
  const std::string folder = tempFolder();
  fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // Not every file system supports O_TMPFILE; the fallback unlinks its named file at once and goes
  // on using the descriptor.
  if (fd < 0) {
    std::string name = folder + "/kit-errors.XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return fail("create a temporary file in " + folder + ": " + systemErrorText(errno));
    ::unlink(name.c_str());
  }
  return fileOf(fd, "standard error");
}

}  // namespace

void stopProcessStream(ProcessStream& stream) {
  if (stream.process < 0) return;
  stream.output = File();
  ::kill(static_cast<pid_t>(stream.process), SIGKILL);
  (void)waitForChild(static_cast<pid_t>(std::exchange(stream.process, -1)));
}

Result<ProcessStream> startProcessStream(const std::string& path,
                                         const std::vector<std::string>& args) {
  ProcessStream stream;
  stream.errors = TRY(unnamedFile());
  int pipeFds[2] = {-1, -1};
  // Close-on-exec keeps unrelated children from inheriting the write end, which would hold back
  // the reader's end of file.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return fail("pipe: " + systemErrorText(errno));
  stream.output = fileOf(pipeFds[0], path + " output");
  // This process's copy of the write end closes on return; while it stayed open, reading would
  // never reach end of file.
  const File writeEnd = fileOf(pipeFds[1], path + " output");
  pid_t pid = 0;
  const int spawned =
      spawnChild(pid, path, args, {pipeFds[1], static_cast<int>(stream.errors.native)});
  if (spawned != 0) return fail("fork/exec " + path + ": " + systemErrorText(spawned));
  // Set only after a successful start, so the earlier returns leave no child to stop.
  stream.process = pid;
  return stream;
}

ChildRun finishProcessStream(ProcessStream& stream) {
  ChildRun run;
  if (stream.process < 0) return run;
  // Closed before the wait, since a child blocked on a full pipe would never end.
  stream.output = File();
  run.error = waitForChild(static_cast<pid_t>(std::exchange(stream.process, -1)));
  // Read after the wait, so that the child's last words are included.
  run.output = keptErrors(stream.errors);
  return run;
}

}  // namespace base
