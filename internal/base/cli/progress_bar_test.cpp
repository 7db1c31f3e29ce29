/*
 * Checks the exact characters the bar writes, using a string stream as the terminal and a clock
 * moved by hand, so rates, times and redraw moments follow from arithmetic and not from real time.
 * The tests cover the text of the line, how often it is redrawn, clearing, and the padding over a
 * longer line.
 */
#include "internal/base/cli/progress_bar.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/run_tool.h"

namespace base {
namespace {

using namespace std::chrono_literals;

// A clock the test moves by hand.
struct FakeClock {
  std::chrono::steady_clock::time_point now{};
  // The returned function refers to this object, so the clock must outlive the bar, and a later
  // change of now is seen at the bar's next reading.
  ProgressClock read() {
    return [this] { return now; };
  }
};

TEST(ProgressBarTest, LineShowsCountRateAndTimeLeft) {
  struct Case {
    const char* label;
    ProgressCount count;
    int64_t total, done;
    std::chrono::milliseconds elapsed;
    const char* line;
  };
  // The time left follows from the rate: 9999 parts at 1.0/s are 9999 s, or 2:46:39, and 83.7 MB
  // at 12.3 MB/s take 6.8 s, rounded up to 0:07. The cells round down, so 12.3 of 96 MB fills 2 of
  // 20.
  const Case cases[] = {
      {"clips", ProgressCount::Items, 10, 0, 0ms, "clips 0/10 [....................]"},
      {"clips", ProgressCount::Items, 10, 3, 2000ms,
       "clips 3/10 [######..............] 1.5/s, 0:05 left"},
      {"parts", ProgressCount::Items, 10000, 1, 1000ms,
       "parts 1/10000 [....................] 1.0/s, 2:46:39 left"},
      {"frames", ProgressCount::Items, 0, 345, 28750ms, "frames 345, 12/s"},
      {"input", ProgressCount::Bytes, 96'000'000, 12'300'000, 1000ms,
       "input 12.3/96.0 MB [##..................] 12.3 MB/s, 0:07 left"},
      {"input", ProgressCount::Bytes, 0, 2'500'000, 500ms, "input 2.5 MB, 5.0 MB/s"},
      {"clips", ProgressCount::Items, 4, 4, 2000ms,
       "clips 4/4 [####################] 2.0/s, 0:00 left"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    FakeClock clock;
    std::ostringstream terminal;
    ProgressBar bar = startProgress(&terminal, c.label, c.total, c.count, clock.read());
    clock.now += c.elapsed;
    updateProgress(bar, c.done);
    EXPECT_EQ(terminal.str(), std::string("\r") + c.line);
  }
}

TEST(ProgressBarTest, RedrawsAtMostTenTimesASecondButAlwaysTheEnd) {
  FakeClock clock;
  std::ostringstream terminal;
  ProgressBar bar = startProgress(&terminal, "frames", 1000, ProgressCount::Items, clock.read());
  int draws = 0;
  size_t written = 0;
  // At 1 ms a step, draws fall at 1, 101 and so on up to 901 ms, ten in all; the complete count at
  // 1000 ms adds the eleventh although only 99 ms have passed.
  for (int64_t done = 1; done <= 1000; done++) {
    clock.now += 1ms;
    updateProgress(bar, done);
    // The stream only grows here, so a change in its size marks a draw.
    if (terminal.str().size() != written) draws++;
    written = terminal.str().size();
  }
  // The first frame, one per 100 ms after it, and the last.
  EXPECT_EQ(draws, 11);
  EXPECT_EQ(kit::testing::lastScreenLine(terminal.str()),
            "frames 1000/1000 [####################] 1000/s, 0:00 left");
}

TEST(ProgressBarTest, ClearingBlanksTheLineAndTheNextUpdateDrawsAtOnce) {
  FakeClock clock;
  std::ostringstream terminal;
  ProgressBar bar = startProgress(&terminal, "clips", 100, ProgressCount::Items, clock.read());
  clock.now += 1s;
  updateProgress(bar, 10);
  // Leaves out the leading carriage return, so that its size is the width to be blanked.
  const std::string shown = terminal.str().substr(1);
  clearProgress(bar);
  EXPECT_EQ(terminal.str(), "\r" + shown + "\r" + std::string(shown.size(), ' ') + "\r");
  const size_t cleared = terminal.str().size();
  clearProgress(bar);  // nothing shown: nothing to blank
  EXPECT_EQ(terminal.str().size(), cleared);

  terminal.str("");
  // Far less than the redraw interval, so a draw now can only come from the line having been
  // cleared.
  clock.now += 1ms;
  updateProgress(bar, 11);
  EXPECT_EQ(kit::testing::lastScreenLine(terminal.str()),
            "clips 11/100 [##..................] 11/s, 0:09 left");
}

TEST(ProgressBarTest, AShorterLineCoversTheRestOfTheLongerOne) {
  FakeClock clock;
  std::ostringstream terminal;
  // With a total of 0 the line is only the count and the rate, so the change of rate alone makes
  // it shorter.
  ProgressBar bar = startProgress(&terminal, "frames", 0, ProgressCount::Items, clock.read());
  clock.now += 100ms;
  updateProgress(bar, 1500);  // 15000/s
  clock.now += 10s;
  updateProgress(bar, 1501);  // 149/s: two characters shorter
  EXPECT_EQ(kit::testing::lastScreenLine(terminal.str()), "frames 1501, 149/s");
  // The two spaces cover the end of the longer "15000/s".
  EXPECT_TRUE(terminal.str().ends_with("149/s  "));
}

}  // namespace
}  // namespace base
