/*
 * Keeps one terminal line up to date by rewriting it in place. An update records the count and
 * decides whether a redraw is due; a draw builds the text, covers what is left of a longer line,
 * and remembers its width and time. That width ties the parts together: zero means nothing is on
 * screen, so the next update draws at once and clearing does nothing. The stream buffer for
 * neighbouring output clears the bar before passing text on, and brings it back after a newline.
 */
#include "internal/base/cli/progress_bar.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <ostream>

namespace base {
namespace {

using namespace std::chrono_literals;

constexpr auto kRedrawInterval = 100ms;
constexpr int64_t kBarCells = 20;
constexpr double kBytesPerMB = 1e6;

std::string amount(const ProgressBar& bar, int64_t value) {
  if (bar.count == ProgressCount::Bytes) {
    return fmt::format("{:.1f}", static_cast<double>(value) / kBytesPerMB);
  }
  return std::to_string(value);
}

std::string rateText(const ProgressBar& bar, double perSecond) {
  if (bar.count == ProgressCount::Bytes) return fmt::format("{:.1f} MB/s", perSecond / kBytesPerMB);
  // One decimal below 10 and none from there on: 1.5/s, but 12/s.
  return perSecond < 10 ? fmt::format("{:.1f}/s", perSecond) : fmt::format("{:.0f}/s", perSecond);
}

// m:ss, or h:mm:ss from an hour on.
std::string clockText(int64_t seconds) {
  if (seconds < 3600) return fmt::format("{}:{:02}", seconds / 60, seconds % 60);
  return fmt::format("{}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// The line for the count done after elapsed.
std::string progressText(const ProgressBar& bar, std::chrono::steady_clock::duration elapsed) {
  const bool bytes = bar.count == ProgressCount::Bytes;
  std::string text = bar.label + ' ' + amount(bar, bar.done);
  if (bar.total > 0) {
    // The division rounds down, so the bar is full only once done reaches the total: 3 of 10 gives
    // 3 * 20 / 10 = 6 cells. The clamp keeps a count past the total from making the number of dots
    // below negative.
    const int64_t cells = std::clamp<int64_t>(bar.done * kBarCells / bar.total, 0, kBarCells);
    text += '/' + amount(bar, bar.total) + (bytes ? " MB" : "") + " [" +
            std::string(static_cast<size_t>(cells), '#') +
            std::string(static_cast<size_t>(kBarCells - cells), '.') + ']';
  } else if (bytes) {
    text += " MB";
  }
  const double seconds = std::chrono::duration<double>(elapsed).count();
  // Without a count or elapsed time there is no rate, and the time left would be a division by
  // zero.
  if (bar.done <= 0 || seconds <= 0) return text;
  const double perSecond = static_cast<double>(bar.done) / seconds;
  text += (bar.total > 0 ? " " : ", ") + rateText(bar, perSecond);
  if (bar.total > 0) {
    // A count past the total leaves 0, not a negative time. Seconds are rounded up: 7 items at
    // 1.5/s take 4.67 s, shown as 0:05.
    const double left = static_cast<double>(std::max<int64_t>(bar.total - bar.done, 0)) / perSecond;
    text += ", " + clockText(static_cast<int64_t>(std::ceil(left))) + " left";
  }
  return text;
}

void draw(ProgressBar& bar, std::chrono::steady_clock::time_point now) {
  // Text still waiting in the other stream has to reach the screen first, or it would land in the
  // middle of the bar's line later.
  if (bar.before != nullptr) bar.before->flush();
  const std::string text = progressText(bar, now - bar.started);
  // A shorter line than the one shown covers the rest with spaces: a plain
  // carriage return works on every terminal, escape sequences do not.
  std::string line = '\r' + text;
  if (text.size() < bar.shownWidth) line.append(bar.shownWidth - text.size(), ' ');
  *bar.terminal << line << std::flush;
  // The width leaves out the padding, since those cells are already blank and need no covering
  // next time.
  bar.shownWidth = text.size();
  bar.drawnAt = now;
}

}  // namespace

ProgressBar startProgress(std::ostream* terminal, std::string label, int64_t total,
                          ProgressCount count, ProgressClock clock) {
  // A negative total becomes 0 and so counts as not known.
  ProgressBar bar{.terminal = terminal,
                  .label = std::move(label),
                  .count = count,
                  .total = std::max<int64_t>(total, 0),
                  .clock = std::move(clock)};
  bar.started = bar.clock();
  return bar;
}

void updateProgress(ProgressBar& bar, int64_t done) {
  bar.done = done;
  if (bar.terminal == nullptr) return;
  const auto now = bar.clock();
  const bool complete = bar.total > 0 && done >= bar.total;
  // A complete count ignores the interval, so the final state is shown even right after another
  // draw.
  if (bar.shownWidth == 0 || complete || now - bar.drawnAt >= kRedrawInterval) draw(bar, now);
}

void clearProgress(ProgressBar& bar) {
  if (bar.terminal == nullptr || bar.shownWidth == 0) return;
  *bar.terminal << '\r' << std::string(bar.shownWidth, ' ') << '\r' << std::flush;
  bar.shownWidth = 0;
}

LinesBesideProgress::int_type LinesBesideProgress::overflow(int_type c) {
  // End of file carries no character to write; a value other than eof reports success.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

std::streamsize LinesBesideProgress::xsputn(const char* s, std::streamsize n) {
  if (n <= 0) return 0;
  clearProgress(bar_);
  lines_.write(s, n);
  if (!lines_) return 0;
  // Text without a closing newline leaves the bar off, because the next piece continues the same
  // line. Passing the recorded count back redraws the bar without changing it, and at once, as
  // clearing set the width to 0.
  if (s[n - 1] == '\n') updateProgress(bar_, bar_.done);  // flushes the lines first
  return n;
}

int LinesBesideProgress::sync() { return lines_.flush() ? 0 : -1; }

}  // namespace base
