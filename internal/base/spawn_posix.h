// What the POSIX child-process files share: starting a program with an
// argument list, no shell and the environment children get, and waiting for
// its end.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "internal/base/error.h"

namespace base {

// posix_spawn of path with args after argv[0] = path; returns its result (0
// or an errno value).
int spawnChild(pid_t& pid, const std::string& path, const std::vector<std::string>& args,
               const posix_spawn_file_actions_t& actions);

// Waits for the child: nothing after exit status 0, else "exit status 1",
// "signal: killed" or "wait: <cause>".
std::optional<Error> waitForChild(pid_t pid);

}  // namespace base
