// Child processes: a program looked up on PATH, run with an argument list and
// no shell, standard input from the null device, waited for. A child gets
// this process's environment less the variables that hold secrets (the
// services' keys, the S3 secret and session token, and any variable whose
// name ends in _API_KEY, _TOKEN, _SECRET or _PASSWORD).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "internal/base/core/error.h"

namespace base {

// The program's path: name itself when it holds a slash, else the first
// executable regular file of that name in a PATH folder.
// Fails with: exec: "name": executable file not found in $PATH
Result<std::string> lookPath(const std::string& name);

enum class ChildOutput {
  Capture,  // standard output and error collected together, in the order written
  Inherit,  // connected to this process's own
};

struct ChildRun {
  std::string output;          // what was captured, if anything
  std::optional<Error> error;  // "exit status 1", "signal: killed", or a start failure
};

ChildRun runProgram(const std::string& path, const std::vector<std::string>& args,
                    ChildOutput output);

}  // namespace base
