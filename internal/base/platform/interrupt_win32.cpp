#include "internal/base/platform/interrupt.h"

#include <atomic>

#include "internal/base/platform/win32.h"

namespace base {
namespace {

std::atomic<bool> noted{false};

// Runs on a thread of its own; returning TRUE keeps the process alive for
// the main thread to tidy up.
BOOL WINAPI noteEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      noted = true;
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void noteInterruptions() { ::SetConsoleCtrlHandler(noteEvent, TRUE); }

bool interrupted() { return noted; }

void endIfInterrupted() {
  // STATUS_CONTROL_C_EXIT: the status of a console program that Ctrl-C ended.
  constexpr UINT kControlCExit = 0xC000013A;
  if (noted) ::ExitProcess(kControlCExit);
}

}  // namespace base
