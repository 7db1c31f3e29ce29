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

// Installs the platform's handler of interruptions once.
void installHandler();

}  // namespace base::interrupted_removal
