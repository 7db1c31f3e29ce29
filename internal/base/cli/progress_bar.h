// One self-rewriting line on a terminal that shows how far a long job is:
// the count done of the total, the rate and the time left. Drawn only on a
// stream that main found to be a terminal, so pipes and files never see it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>

namespace base {

using ProgressClock = std::function<std::chrono::steady_clock::time_point()>;

// Items are counted as they are ("clips 3/10"); bytes are shown in MB.
enum class ProgressCount { Items, Bytes };

struct ProgressBar {
  std::ostream* terminal = nullptr;  // null: nothing is ever drawn
  std::ostream* before = nullptr;    // flushed before each draw: output sharing the screen
  std::string label;                 // what is counted: "clips", "parts", "frames", "input"
  ProgressCount count = ProgressCount::Items;
  int64_t total = 0;  // 0: not known; the line then has no bar and no time left
  ProgressClock clock;
  std::chrono::steady_clock::time_point started;
  std::chrono::steady_clock::time_point drawnAt;
  size_t shownWidth = 0;  // characters of the line on screen; 0 when none is
  int64_t done = 0;
};

// A bar that starts counting now. With terminal null it never draws.
ProgressBar startProgress(std::ostream* terminal, std::string label, int64_t total,
                          ProgressCount count = ProgressCount::Items,
                          ProgressClock clock = std::chrono::steady_clock::now);

// Records done and redraws the line: at once when none is shown or the
// work is complete, else at most ten times a second.
void updateProgress(ProgressBar& bar, int64_t done);

// Blanks the line, so that other output (or the end of the run) starts at
// the line's beginning; the next update draws it again.
void clearProgress(ProgressBar& bar);

// Lines written to another stream on the same screen while a bar is shown
// (a program's report on standard output): the bar leaves the screen before
// each write and comes back when a line is complete, so the two never mix.
class LinesBesideProgress : public std::streambuf {
 public:
  LinesBesideProgress(std::ostream& lines, ProgressBar& bar) : lines_(lines), bar_(bar) {}

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  std::ostream& lines_;
  ProgressBar& bar_;
};

}  // namespace base
