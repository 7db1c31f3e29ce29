// A child program whose standard output is read while it runs, through a
// pipe, so that what it writes is never stored or held whole. It is started
// as runProgram starts children (no shell, standard input from the null
// device, the environment without secrets); its standard error goes to a
// file without a name, which no amount of it can fill up the way a pipe
// would, and whose end is kept for the report of a failure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "internal/base/core/error.h"
#include "internal/base/platform/file.h"
#include "internal/base/platform/process.h"

namespace base {

struct ProcessStream {
  File output;                 // the read end of the child's standard output
  File errors;                 // what the child writes on standard error
  std::intptr_t process = -1;  // the platform's handle of the running child

  ProcessStream() = default;
  ProcessStream(ProcessStream&& other) noexcept;
  // A child still running (here, or overwritten by an assignment) is
  // stopped and waited for.
  ProcessStream& operator=(ProcessStream&& other) noexcept;
  ~ProcessStream();
};

// Starts path with args. Errors: "fork/exec <path>: <cause>", or the pipe's
// or the temporary file's.
Result<ProcessStream> startProcessStream(const std::string& path,
                                         const std::vector<std::string>& args);

// Closes the output (a child still writing to it then fails) and waits for
// the child to end. The run's output is the end of what the child wrote on
// standard error (at most its last 64 KiB); its error as runProgram's.
ChildRun finishProcessStream(ProcessStream& stream);

}  // namespace base
