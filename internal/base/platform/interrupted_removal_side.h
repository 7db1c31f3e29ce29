// What the platform sides of interrupted_removal share: the names held, in
// fixed slots that a signal handler can read without taking a lock or
// allocating.
#pragma once

#include <atomic>
#include <cstddef>

namespace base::interrupted_removal {

inline constexpr size_t kMaxPathBytes = 4096;

struct Slot {
  std::atomic<bool> held{false};
  char path[kMaxPathBytes] = {};
};

inline constexpr size_t kSlots = 64;

// The slots; an interruption removes the path of every one held.
Slot* slots();

// Installs the platform's handler of interruptions.
void installHandler();

// Called by the handler before it removes the held names: returns once no
// NameBeingMade is alive, or after a second.
void waitForNamesBeingMade();

// The platform's part of NameBeingMade: keeps its interruptions off the
// calling thread, where a handler run on that thread could not wait for it;
// letIn undoes one keepOut.
void keepInterruptionsOut();
void letInterruptionsIn();

// A pause of about ten milliseconds, safe in the handler.
void pauseBriefly();

}  // namespace base::interrupted_removal
