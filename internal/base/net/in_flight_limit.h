// How many requests go to one service at once: at most the number asked
// for, halved (down to one) each time the service answers that too many are
// in flight (429), and grown back by one after as many successes as are then
// allowed, as TCP's congestion window does.
#pragma once

#include <condition_variable>
#include <mutex>

namespace base {

class InFlightLimit {
 public:
  explicit InFlightLimit(int most);

  // Waits for a free place.
  void acquire();
  // Gives the place back with what came of the request.
  enum class Outcome { Success, Overloaded, Other };
  void release(Outcome outcome);

  int allowed() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  const int most_;
  int allowed_;
  int inFlight_ = 0;
  int successes_ = 0;  // since the limit last changed
};

// One place held for one request; given back as Other unless told otherwise.
class InFlightSlot {
 public:
  explicit InFlightSlot(InFlightLimit* limit) : limit_(limit) {
    if (limit_ != nullptr) limit_->acquire();
  }
  ~InFlightSlot() { release(InFlightLimit::Outcome::Other); }
  InFlightSlot(const InFlightSlot&) = delete;
  InFlightSlot& operator=(const InFlightSlot&) = delete;

  void release(InFlightLimit::Outcome outcome) {
    if (limit_ != nullptr) limit_->release(outcome);
    limit_ = nullptr;
  }

 private:
  InFlightLimit* limit_;
};

}  // namespace base
