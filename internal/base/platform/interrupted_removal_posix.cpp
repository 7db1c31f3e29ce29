#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "internal/base/platform/interrupted_removal_side.h"

namespace base::interrupted_removal {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The calling thread's NameBeingMade nesting, and its mask before the outermost.
thread_local int keptOut = 0;
thread_local sigset_t maskBefore;

void removeHeldNames() {
  Slot* all = slots();
  for (size_t i = 0; i < kSlots; i++) {
    if (all[i].held.load()) ::unlink(all[i].path);
  }
  for (size_t i = 0; i < kSlots; i++) {
    if (all[i].held.load()) ::rmdir(all[i].path);
  }
}

// Up to five seconds for the children to end: the signal of a terminal
// reaches them too, and ffmpeg, stopped while it starts on a busy machine,
// may still make its output before it ends.
void waitForChildren() {
  for (int tries = 0; tries < 500; tries++) {
    const pid_t ended = ::waitpid(-1, nullptr, WNOHANG);
    if (ended < 0) return;  // no child left
    if (ended == 0) pauseBriefly();
  }
}

// Only async-signal-safe calls. A name being made is waited for first. A
// child writing a held name (ffmpeg) may create it again before it ends, so
// the names are removed again once the children have ended. The handler is
// reset on entry (SA_RESETHAND): raising the signal again ends the program
// as the signal would have.
void onInterrupt(int signal) {
  waitForNamesBeingMade();
  removeHeldNames();
  waitForChildren();
  removeHeldNames();
  ::raise(signal);
}

}  // namespace

void installHandler() {
  for (const int signal : kSignals) {
    struct sigaction previous {};
    ::sigaction(signal, nullptr, &previous);
    // Ignored (as under nohup): not an interruption. Handled: the program
    // notes interruptions and tidies up itself (interrupt.h).
    if (previous.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

void keepInterruptionsOut() {
  if (keptOut++ > 0) return;
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : kSignals) sigaddset(&signals, signal);
  ::pthread_sigmask(SIG_BLOCK, &signals, &maskBefore);
}

void letInterruptionsIn() {
  if (--keptOut > 0) return;
  ::pthread_sigmask(SIG_SETMASK, &maskBefore, nullptr);
}

void pauseBriefly() {
  const timespec pause{0, 10'000'000};
  ::nanosleep(&pause, nullptr);
}

}  // namespace base::interrupted_removal
