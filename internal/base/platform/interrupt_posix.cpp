/*
 * Notes the last of SIGINT, SIGTERM or SIGHUP in a flag to poll, and later ends the program by
 * that same signal.
 */
#include "internal/base/platform/interrupt.h"

#include <signal.h>

#include <initializer_list>

namespace base {
namespace {

volatile sig_atomic_t noted = 0;

void noteSignal(int signal) { noted = signal; }

}  // namespace

void noteInterruptions() {
  struct sigaction action {};
  action.sa_handler = noteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

bool interrupted() { return noted != 0; }

void endIfInterrupted() {
  const int signal = noted;
  if (signal == 0) return;
  struct sigaction action {};
  // Without the default action back, the raise would only note the signal again.
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  ::raise(signal);
}

}  // namespace base
