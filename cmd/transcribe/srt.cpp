#include "cmd/transcribe/srt.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "internal/base/core/text.h"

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

// A cue's number: a line of digits only, just before a timing line. Digits
// elsewhere are text ("42" said in a cue).
bool opensCue(std::string_view line, std::string_view nextLine) {
  return !line.empty() && std::all_of(line.begin(), line.end(), isDigit) &&
         findTimingPair(nextLine).has_value();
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

base::Result<void> checkSRT(std::string_view text) {
  std::vector<std::string_view> lines;
  forEachLine(text, [&](std::string_view line) {
    if (lines.size() < 2 && (!lines.empty() || !base::trimSpace(line).empty()))
      lines.push_back(line);
  });
  if (lines.empty() || opensCue(lines[0], lines.size() > 1 ? lines[1] : std::string_view{})) {
    return {};
  }
  return base::fail("not SRT: " + base::quote(lines[0].substr(0, 80)));
}

int64_t appendRenumbered(std::string& out, std::string_view srt, int64_t next) {
  std::vector<std::string_view> lines;
  forEachLine(srt, [&](std::string_view line) { lines.push_back(line); });
  const auto isBlank = [](std::string_view line) { return base::trimSpace(line).empty(); };
  // A part's leading blank lines are dropped, and the text before it is made
  // to end in exactly one: one blank line separates the parts' cues.
  size_t first = 0;
  while (first < lines.size() && isBlank(lines[first])) first++;
  if (first == lines.size()) return next;
  if (!out.empty()) {
    out.erase(out.find_last_not_of('\n') + 1);
    out += "\n\n";
  }
  for (size_t i = first; i < lines.size(); i++) {
    const std::string_view line = lines[i];
    if (isBlank(line)) {
      out += '\n';
    } else if (opensCue(line, i + 1 < lines.size() ? lines[i + 1] : std::string_view{})) {
      out += fmt::format("{}\n", next++);
    } else {
      out += line;
      out += '\n';
    }
  }
  return next;
}

}  // namespace transcribe
