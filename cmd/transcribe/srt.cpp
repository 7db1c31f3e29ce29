#include "cmd/transcribe/srt.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "internal/base/text.h"

namespace transcribe {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Calls onLine for every line of text: split at "\n", a "\r" before it
// dropped, a last line without "\n" included. Lines of any length.
template <typename OnLine>
void forEachLine(std::string_view text, OnLine onLine) {
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    onLine(line);
  }
}

// "dd:dd:dd,ddd" at the start of s.
bool isStamp(std::string_view s) {
  return s.size() >= 12 && isDigit(s[0]) && isDigit(s[1]) && s[2] == ':' && isDigit(s[3]) &&
         isDigit(s[4]) && s[5] == ':' && isDigit(s[6]) && isDigit(s[7]) && s[8] == ',' &&
         isDigit(s[9]) && isDigit(s[10]) && isDigit(s[11]);
}

struct TimingPair {
  std::string_view start, end;
};

// The leftmost "stamp --> stamp" in the line.
std::optional<TimingPair> findTimingPair(std::string_view line) {
  constexpr std::string_view kArrow = " --> ";
  for (size_t at = line.find(kArrow, 12); at != std::string_view::npos;
       at = line.find(kArrow, at + 1)) {
    const std::string_view start = line.substr(at - 12, 12);
    const std::string_view end = line.substr(at + kArrow.size());
    if (isStamp(start) && isStamp(end)) return TimingPair{start, end.substr(0, 12)};
  }
  return std::nullopt;
}

// One integer field of the scanning format: leading blanks skipped, then
// an optional sign and at most width characters in all.
base::Result<int64_t> scanInt(std::string_view& s, size_t width) {
  while (!s.empty() && (s[0] == ' ' || s[0] == '\t')) s.remove_prefix(1);
  if (s.empty()) return base::fail("unexpected EOF");
  size_t i = 0;
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    i = 1;
  }
  int64_t value = 0;
  const size_t digitsFrom = i;
  for (; i < width && i < s.size() && isDigit(s[i]); i++) value = value * 10 + (s[i] - '0');
  if (i == digitsFrom) return base::fail("expected integer");
  s.remove_prefix(i);
  return negative ? -value : value;
}

base::Result<void> scanLiteral(std::string_view& s, char c) {
  if (s.empty()) return base::fail("unexpected EOF");
  if (s[0] != c) return base::fail("input does not match format");
  s.remove_prefix(1);
  return {};
}

}  // namespace

base::Result<base::Duration> parseSRTTime(std::string_view s) {
  using namespace std::chrono;
  const int64_t h = TRY(scanInt(s, 2));
  TRY_VOID(scanLiteral(s, ':'));
  const int64_t m = TRY(scanInt(s, 2));
  TRY_VOID(scanLiteral(s, ':'));
  const int64_t sec = TRY(scanInt(s, 2));
  TRY_VOID(scanLiteral(s, ','));
  const int64_t ms = TRY(scanInt(s, 3));
  return hours(h) + minutes(m) + seconds(sec) + milliseconds(ms);
}

std::string formatDuration(base::Duration d) {
  using namespace std::chrono;
  const auto h = duration_cast<hours>(d);
  d -= h;
  const auto m = duration_cast<minutes>(d);
  d -= m;
  const auto s = duration_cast<seconds>(d);
  d -= s;
  const auto ms = duration_cast<milliseconds>(d);
  return fmt::format("{:02}:{:02}:{:02},{:03}", h.count(), m.count(), s.count(), ms.count());
}

std::string offsetSRT(std::string_view srt, base::Duration offset) {
  std::string out;
  out.reserve(srt.size() + 16);
  forEachLine(srt, [&](std::string_view line) {
    if (const auto pair = findTimingPair(line)) {
      // The pattern leaves no way to fail; a failure would count as zero.
      const base::Duration start = parseSRTTime(pair->start).value_or(base::Duration{});
      const base::Duration end = parseSRTTime(pair->end).value_or(base::Duration{});
      out += formatDuration(start + offset);
      out += " --> ";
      out += formatDuration(end + offset);
    } else {
      out += line;
    }
    out += '\n';
  });
  return out;
}

int64_t appendRenumbered(std::string& out, std::string_view srt, int64_t next) {
  forEachLine(srt, [&](std::string_view line) {
    if (base::trimSpace(line).empty()) {
      out += '\n';
    } else if (std::all_of(line.begin(), line.end(), isDigit)) {
      out += fmt::format("{}\n", next++);
    } else {
      out += line;
      out += '\n';
    }
  });
  return next;
}

}  // namespace transcribe
