#include "internal/splitting/part_copier.h"

#include <utility>

namespace splitting {

PartCopier::PartCopier(PartWriter& writer, const PartSource& source)
    : writer_(writer), source_(source) {
  thread_ = std::thread([this] { copyParts(); });
}

PartCopier::~PartCopier() {
  {
    std::lock_guard lock(mutex_);
    ends_.clear();
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void PartCopier::copyParts() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stop_ || !ends_.empty(); });
    if (ends_.empty() || !error_) return;
    const int64_t end = ends_.front();
    ends_.pop_front();
    busy_ = true;
    lock.unlock();
    auto copied = copyPart(writer_, source_, end);
    lock.lock();
    busy_ = false;
    if (!copied) error_ = std::move(copied);
    changed_.notify_all();
  }
}

base::Result<void> PartCopier::add(int64_t end) {
  {
    std::lock_guard lock(mutex_);
    if (!error_) return error_;
    ends_.push_back(end);
  }
  changed_.notify_all();
  return {};
}

base::Result<void> PartCopier::finish() {
  std::unique_lock lock(mutex_);
  stop_ = true;
  changed_.notify_all();
  changed_.wait(lock, [&] { return !busy_ && (ends_.empty() || !error_); });
  return error_;
}

}  // namespace splitting
