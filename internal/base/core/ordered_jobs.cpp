/*
 * Runs numbered work on several threads while keeping output and errors in item order. Threads
 * take the next index from a shared board under its mutex, work without the lock into a buffer of
 * their own, then lock again to store the result and pass on whatever is now next in line. Indexes
 * are handed out in ascending order, so when an item fails every earlier one has already started,
 * and the lowest failure is known once all threads are joined.
 */
#include "internal/base/core/ordered_jobs.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

namespace base {
namespace {

struct Item {
  bool done = false;
  std::string output;
  std::optional<Error> error;
};

// What the threads share.
struct Board {
  std::mutex mutex;
  std::vector<Item> items;
  size_t next = 0;                                          // the next item to start
  size_t shown = 0;                                         // items whose output went out
  size_t firstFailed = std::numeric_limits<size_t>::max();  // nothing past it starts
  std::ostream& out;
  const std::function<void(size_t)>& onShown;

  // Passes on, in order, the output of every finished item up to the
  // first failed one.
  void showDone() {
    // If item 1 finishes before item 0, nothing goes out yet; the thread that finishes item 0 then
    // writes both. The failed item's own output is still shown.
    while (shown < items.size() && shown <= firstFailed && items[shown].done) {
      out << items[shown].output;
      items[shown].output.clear();
      shown++;
      if (onShown) onShown(shown);
    }
    out.flush();
  }
};

void worker(Board& board, const std::function<Result<void>(size_t, std::ostream&)>& work) {
  for (;;) {
    size_t i;
    {
      const std::lock_guard lock(board.mutex);
      if (board.next >= board.items.size() || board.next > board.firstFailed) return;
      i = board.next++;
    }
    // The lock is free while the work runs; holding it would leave the threads working one at a
    // time.
    std::ostringstream buffer;
    auto result = work(i, buffer);
    const std::lock_guard lock(board.mutex);
    Item& item = board.items[i];
    item.done = true;
    item.output = std::move(buffer).str();
    if (!result) {
      item.error = std::move(result.error());
      board.firstFailed = std::min(board.firstFailed, i);
    }
    // Still under the lock, which keeps the writes to the stream and the onShown calls from
    // overlapping.
    board.showDone();
  }
}

}  // namespace

Result<void> runOrdered(size_t count, int jobs,
                        const std::function<Result<void>(size_t, std::ostream&)>& work,
                        std::ostream& out, const std::function<void(size_t)>& shown) {
  // Without threads the order is given, so the work writes straight to out and the first error
  // ends the loop.
  if (jobs <= 1) {
    for (size_t i = 0; i < count; i++) {
      TRY_VOID(work(i, out));
      if (shown) shown(i + 1);
    }
    return {};
  }
  Board board{.items = std::vector<Item>(count), .out = out, .onShown = shown};
  std::vector<std::thread> threads;
  // More threads than items would find nothing to do; a count of 0 starts none.
  const size_t threadCount = std::min(count, static_cast<size_t>(jobs));
  for (size_t t = 0; t < threadCount; t++) {
    threads.emplace_back([&] { worker(board, work); });
  }
  // The threads refer to board and work on this stack frame, so they must end before it does;
  // after that the board can be read without the lock.
  for (std::thread& thread : threads) thread.join();
  if (board.firstFailed < count) return std::unexpected(*board.items[board.firstFailed].error);
  return {};
}

}  // namespace base
