/*
 * Asks isatty, which gives 1 for a terminal and 0 otherwise.
 */
#include "internal/base/platform/terminal.h"

#include <unistd.h>

namespace base {

bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace base
