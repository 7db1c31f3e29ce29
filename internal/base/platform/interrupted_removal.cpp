/*
 * Keeps paths in a fixed table that the platform's interruption handler reads without a lock.
 * Constructing a RemovedOnInterrupt from a path fills a slot and release() frees it, both under
 * one mutex, while a move hands over only the index. Separately, a count of living NameBeingMade
 * objects holds the handler back.
 */
#include "internal/base/platform/interrupted_removal.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

#include "internal/base/platform/interrupted_removal_side.h"

namespace base {
namespace interrupted_removal {

Slot* slots() {
  static Slot all[kSlots];
  return all;
}

}  // namespace interrupted_removal

using interrupted_removal::kMaxPathBytes;
using interrupted_removal::kSlots;
using interrupted_removal::slots;

namespace {

// Taking and filling a slot is serialised; the handler only reads.
std::mutex& slotTaking() {
  static std::mutex mutex;
  return mutex;
}

std::atomic<int> namesBeingMade{0};

void installHandlerOnce() {
  static std::once_flag installed;
  std::call_once(installed, interrupted_removal::installHandler);
}

}  // namespace

RemovedOnInterrupt::RemovedOnInterrupt(const std::string& path) {
  // The terminating zero needs room too: 4095 bytes fit, 4096 do not. A refused path, like a full
  // table, leaves slot_ at -1.
  if (path.empty() || path.size() >= kMaxPathBytes) return;
  installHandlerOnce();
  const std::lock_guard lock(slotTaking());
  for (size_t i = 0; i < kSlots; i++) {
    interrupted_removal::Slot& slot = slots()[i];
    if (slot.held.load()) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    // Set only after the copy, so that a handler seeing held finds the whole path.
    slot.held.store(true);
    slot_ = static_cast<int>(i);
    return;
  }
}

RemovedOnInterrupt::RemovedOnInterrupt(RemovedOnInterrupt&& other) noexcept
    : slot_(std::exchange(other.slot_, -1)) {}

RemovedOnInterrupt& RemovedOnInterrupt::operator=(RemovedOnInterrupt&& other) noexcept {
  if (this != &other) {
    release();
    slot_ = std::exchange(other.slot_, -1);
  }
  return *this;
}

RemovedOnInterrupt::~RemovedOnInterrupt() { release(); }

void RemovedOnInterrupt::release() {
  if (slot_ < 0) return;
  const std::lock_guard lock(slotTaking());
  slots()[slot_].held.store(false);
  slot_ = -1;
}

NameBeingMade::NameBeingMade() {
  installHandlerOnce();
  // Before the count rises: a handler run on this thread in between would wait for a count that
  // only this thread can lower.
  interrupted_removal::keepInterruptionsOut();
  namesBeingMade.fetch_add(1);
}

NameBeingMade::~NameBeingMade() {
  namesBeingMade.fetch_sub(1);
  interrupted_removal::letInterruptionsIn();
}

void interrupted_removal::waitForNamesBeingMade() {
  for (int tries = 0; tries < 100 && namesBeingMade.load() > 0; tries++) pauseBriefly();
}

}  // namespace base
