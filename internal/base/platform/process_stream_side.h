// What the two sides of process_stream share: the platform's side stops a
// child, the common one keeps what it wrote on standard error.
#pragma once

#include <string>

#include "internal/base/platform/process_stream.h"

namespace base {

// Closes the output and stops a child still running, waiting for it.
void stopProcessStream(ProcessStream& stream);

// The end of what the child wrote on standard error: at most its last 64 KiB.
std::string keptErrors(File& errors);

}  // namespace base
