// Whether a standard stream goes to a terminal, where a line may be
// rewritten in place; a pipe, a file or a CI log keep every byte written.
#pragma once

namespace base {

bool standardErrorIsTerminal();

}  // namespace base
