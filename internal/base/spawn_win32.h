// What the Win32 child-process files share: starting a program with an
// argument list, no shell and the environment children get, and waiting for
// its end. Included by the *_win32.cpp files only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "internal/base/error.h"
#include "internal/base/win32.h"

namespace base {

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
