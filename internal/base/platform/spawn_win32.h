// What the Win32 child-process files share: starting a program with an
// argument list, no shell and the environment children get, and waiting for
// its end. Included by the *_win32.cpp files only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "internal/base/core/error.h"
#include "internal/base/platform/win32.h"

namespace base {

// The standard handles of a child. It inherits them and no other handle of
// this process.
struct ChildHandles {
  HANDLE input, output, error;
};

// Starts path with args, the handles and the environment that children get,
// each "NAME=value" of overrides set in place of its name's own. Returns the
// child's process handle, or an error of the system's words alone. The
// child ends when this process ends, however it ends.
Result<win32::OwnedHandle> createChildProcess(const std::string& path,
                                              const std::vector<std::string>& args,
                                              ChildHandles handles,
                                              const std::vector<std::string>& overrides);

// Starts path with args, standard input from NUL and its standard output
// and error on the given handles, which it inherits and no other handle of
// this process. Returns the child's process handle; errors "open NUL:
// <cause>", "fork/exec <path>: <cause>".
Result<win32::OwnedHandle> startChild(const std::string& path, const std::vector<std::string>& args,
                                      HANDLE output, HANDLE error);

// Waits for the child: nothing after exit status 0, else "exit status 1" or
// "wait: <cause>".
std::optional<Error> waitForChild(HANDLE process);

}  // namespace base
