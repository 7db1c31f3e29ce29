/*
 * One mutex guards both the count in flight and the limit, so acquire waits until the first is
 * below the second and release updates both together.
 */
#include "internal/base/net/in_flight_limit.h"

#include <algorithm>

namespace base {

InFlightLimit::InFlightLimit(int most) : most_(std::max(1, most)), allowed_(most_) {}

void InFlightLimit::acquire() {
  std::unique_lock lock(mutex_);
  freed_.wait(lock, [this] { return inFlight_ < allowed_; });
  inFlight_++;
}

void InFlightLimit::release(Outcome outcome) {
  {
    const std::lock_guard lock(mutex_);
    inFlight_--;
    if (outcome == Outcome::Overloaded) {
      allowed_ = std::max(1, allowed_ / 2);
      successes_ = 0;
    } else if (outcome == Outcome::Success && allowed_ < most_ && ++successes_ >= allowed_) {
      allowed_++;
      successes_ = 0;
    }
  }
  // A success that raises the limit can open two places, so waking one waiter would not do.
  freed_.notify_all();
}

int InFlightLimit::allowed() const {
  const std::lock_guard lock(mutex_);
  return allowed_;
}

}  // namespace base
