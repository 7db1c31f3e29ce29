#include "internal/base/platform/terminal.h"

#include "internal/base/platform/win32.h"

namespace base {

// A console has a mode; a pipe (mintty's, Wine's, a CI log's) or a file has
// none, and keeps every byte written.
bool standardErrorIsTerminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace base
