// Ctrl-C, or a request to end, taken as a wish to stop the work rather
// than to die in the middle of it: the program notes it, stops at its next
// check, tidies up what it was making, and then ends as the interruption
// would have ended it, so that a shell or a script sees the same.
#pragma once

namespace base {

// From now on an interruption is only noted (SIGINT, SIGTERM and SIGHUP on
// POSIX; Ctrl-C, Ctrl-Break and a closed console on Windows).
void noteInterruptions();

// Whether an interruption has come since noteInterruptions.
bool interrupted();

// Ends the process as the noted interruption would have, if one came.
void endIfInterrupted();

}  // namespace base
