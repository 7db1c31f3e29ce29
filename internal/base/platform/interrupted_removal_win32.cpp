#include "internal/base/platform/interrupted_removal_side.h"
#include "internal/base/platform/win32.h"

namespace base::interrupted_removal {
namespace {

// Runs on a thread of its own; returning FALSE lets the default handler end
// the program. A file still open is removed when the ending closes it.
BOOL WINAPI removeHeldNames(DWORD event) {
  (void)event;
  waitForNamesBeingMade();
  Slot* all = slots();
  for (size_t i = 0; i < kSlots; i++) {
    if (all[i].held.load()) ::DeleteFileW(win32::wide(all[i].path).c_str());
  }
  for (size_t i = 0; i < kSlots; i++) {
    if (all[i].held.load()) ::RemoveDirectoryW(win32::wide(all[i].path).c_str());
  }
  return FALSE;
}

}  // namespace

void installHandler() { ::SetConsoleCtrlHandler(removeHeldNames, TRUE); }

// The handler runs on a thread of its own, so no thread needs keeping out.
void keepInterruptionsOut() {}
void letInterruptionsIn() {}

void pauseBriefly() { ::Sleep(10); }

}  // namespace base::interrupted_removal
