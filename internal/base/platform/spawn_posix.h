// What the POSIX child-process files share: starting a program with an
// argument list, no shell and the environment children get, and waiting for
// its end.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "internal/base/core/error.h"

namespace base {

// Where a child's standard output and error go: a descriptor of this
// process, or -1 for this process's own. Its standard input is the null
// device.
struct ChildStreams {
  int output = -1;
  int error = -1;
};

// Starts path with args after argv[0] = path; returns 0 or the errno value
// of the failed start. The child is killed when the thread that started it
// ends, and so when this process ends, however it ends: no child of the kit
// outlives it. A child must therefore be waited for on the thread that
// started it.
int spawnChild(pid_t& pid, const std::string& path, const std::vector<std::string>& args,
               ChildStreams streams);

// Waits for the child: nothing after exit status 0, else "exit status 1",
// "signal: killed" or "wait: <cause>".
std::optional<Error> waitForChild(pid_t pid);

}  // namespace base
