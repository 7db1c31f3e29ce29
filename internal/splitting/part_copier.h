// The parts of a file copied on a thread of their own, so that the system's
// copying of one part runs beside the search for the next part's end.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "internal/base/core/error.h"
#include "internal/splitting/part_writer.h"

namespace splitting {

class PartCopier {
 public:
  // writer and source are the copier's until finish returns.
  PartCopier(PartWriter& writer, const PartSource& source);
  // Stops after the part being copied, when finish was not called.
  ~PartCopier();
  PartCopier(const PartCopier&) = delete;
  PartCopier& operator=(const PartCopier&) = delete;

  // Queues the part from the end of the one before up to frame end
  // (exclusive); the error of a copy that failed already.
  base::Result<void> add(int64_t end);
  // Waits for every part queued; the error of the first that failed.
  base::Result<void> finish();

 private:
  void copyParts();

  PartWriter& writer_;
  const PartSource& source_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<int64_t> ends_;  // the parts queued, by their ends
  bool busy_ = false;         // a part is being copied
  bool stop_ = false;         // no part is queued after those in ends_
  base::Result<void> error_;
  std::thread thread_;
};

}  // namespace splitting
