/*
 * Splits subtitle text into lines and turns a cue's timing and text into values. A LineReader
 * keeps a view of the text still to come and hands out a line a call; parseCueTimes cuts a timing
 * line at its arrow and gives each side to parseTimestamp. decodeReferences goes through cue text
 * once from left to right, with appendNumericReference for the "&#" forms. Lines are views into
 * the content, which must outlive them and the reader.
 */
#include "internal/subtitles/cue_text.h"

#include <algorithm>

#include "internal/base/core/text.h"

namespace subtitles {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads exactly count digits at s[at]; false when there are not.
bool readDigits(std::string_view s, size_t& at, size_t count, int64_t& value) {
  // On failure at and value are left part way, so callers give up at once. The count also bounds
  // the value: the longest field read here has seven digits.
  value = 0;
  for (size_t end = at + count; at < end; at++) {
    if (at >= s.size() || !isDigit(s[at])) return false;
    value = value * 10 + (s[at] - '0');
  }
  return true;
}

// [hours:]mm:ss.mmm with at least one hour digit when hours are present;
// minutes and seconds below 60; "," is taken for "." as SRT writes it.
base::Result<base::Duration> parseTimestamp(std::string_view s) {
  const auto invalid = [&] { return base::fail("invalid timestamp " + base::quote(s)); };
  // The hours may run to about 2.5 million before nanoseconds overflow.
  constexpr int64_t kMaxHours = 2'000'000;
  int64_t hours = 0, minutes = 0, seconds = 0, millis = 0;
  size_t at = 0;
  const size_t firstColon = s.find(':');
  if (firstColon == std::string_view::npos) return invalid();
  // A second colon means that hours are present: "01:02:03.500" reads hours up to the first colon
  // and then goes on like "02:03.500".
  if (s.find(':', firstColon + 1) != std::string_view::npos) {
    if (firstColon == 0 || firstColon > 7 || !readDigits(s, at, firstColon, hours)) {
      return invalid();
    }
    if (hours > kMaxHours) return base::fail("timestamp out of range " + base::quote(s));
    at++;  // the colon
  }
  // The colon is stepped over within the condition, but the decimal mark is not, hence the step
  // after it. Each size check must come before the s[at] it guards.
  if (!readDigits(s, at, 2, minutes) || at >= s.size() || s[at++] != ':' ||
      !readDigits(s, at, 2, seconds) || at >= s.size() || (s[at] != '.' && s[at] != ',')) {
    return invalid();
  }
  at++;
  if (!readDigits(s, at, 3, millis) || at != s.size() || minutes > 59 || seconds > 59) {
    return invalid();
  }
  using namespace std::chrono;
  // At the hour limit this is about 7.2e18 nanoseconds, below the 9.22e18 a signed 64-bit count
  // holds.
  return duration_cast<nanoseconds>(hours * 1h + minutes * 1min + seconds * 1s + millis * 1ms);
}

struct Reference {
  std::string_view written, meaning;
};
constexpr Reference kNamedReferences[] = {
    {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&nbsp;", "\u00A0"}};

// The caller has ruled out surrogates and values above U+10FFFF. U+00A0 takes the two-byte form:
// 0xC0 | 2 and 0x80 | 0x20 give C2 A0.
void appendUTF8(std::string& text, char32_t c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | c >> 6);
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    text += static_cast<char>(0xE0 | c >> 12);
    text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | c >> 18);
    text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

int digitValue(char c, int base) {
  // 36 is above both bases in use, so a character that is no digit gives -1, as does "a" in base
  // 10.
  int v = 36;
  if (c >= '0' && c <= '9') v = c - '0';
  if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v < base ? v : -1;
}

// A numeric reference at the start of run ("&#62;" or "&#x3E;"): appends
// its character and returns the length written, or 0 when it is malformed
// or names no Unicode scalar value (0, a surrogate, above U+10FFFF).
size_t appendNumericReference(std::string& text, std::string_view run) {
  size_t at = 2;  // after "&#"
  int base = 10;
  if (at < run.size() && (run[at] == 'x' || run[at] == 'X')) {
    base = 16;
    at++;
  }
  const size_t digits = at;
  char32_t value = 0;
  for (int d; at < run.size() && (d = digitValue(run[at], base)) >= 0; at++) {
    value = value * base + static_cast<char32_t>(d);
    // Checked at each digit, so value cannot wrap however long the run of digits is.
    if (value > 0x10FFFF) return 0;
  }
  if (at == digits || at >= run.size() || run[at] != ';') return 0;
  if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  // Text is first touched here; a return of 0 leaves it as it was, and decodeReferences then
  // writes the "&" itself.
  appendUTF8(text, value);
  return at + 1;
}

}  // namespace

std::string decodeReferences(std::string_view run) {
  std::string text;
  text.reserve(run.size());
  // Decoded text is not looked at again: "&amp;lt;" becomes "&lt;" and not "<".
  while (!run.empty()) {
    const size_t amp = run.find('&');
    text.append(run.substr(0, amp));
    if (amp == std::string_view::npos) break;
    run.remove_prefix(amp);
    size_t used = 0;
    if (run.starts_with("&#")) {
      used = appendNumericReference(text, run);
    } else if (const auto* named = std::ranges::find_if(
                   kNamedReferences,
                   [&](const Reference& r) { return run.starts_with(r.written); });
               named != std::end(kNamedReferences)) {
      text += named->meaning;
      used = named->written.size();
    }
    // No reference starts here, so only the "&" is consumed and the search resumes right behind
    // it: "&&lt;" gives "&<".
    if (used == 0) {
      text += '&';
      used = 1;
    }
    run.remove_prefix(used);
  }
  return text;
}

LineReader::LineReader(std::string_view content) : text(content) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
}

bool LineReader::next(std::string_view& line) {
  // A line end that closes the text starts no further line: "a\n" yields one line, "a\n\n" yields
  // "a" and an empty one.
  if (text.empty()) return false;
  const size_t end = text.find_first_of("\r\n");
  line = text.substr(0, end);
  number++;
  if (end == std::string_view::npos) {
    text = {};
  } else {
    text.remove_prefix(end + (text.substr(end).starts_with("\r\n") ? 2 : 1));
  }
  return true;
}

bool isBlankLine(std::string_view line) { return base::trimBlanks(line).empty(); }

bool isTimingLine(std::string_view line) { return line.find("-->") != std::string_view::npos; }

base::Result<CueTimes> parseCueTimes(std::string_view line) {
  const size_t arrow = line.find("-->");
  if (arrow == std::string_view::npos) return base::fail("no cue timing: " + base::quote(line));
  // Trimmed before the end time is cut at the first blank, or the space after the arrow would
  // leave it empty. Anything behind that blank, the cue's settings, is ignored.
  std::string_view rest = base::trimBlanks(line.substr(arrow + 3));
  const std::string_view endText = rest.substr(0, rest.find_first_of(" \t"));
  CueTimes times;
  times.start = TRY(parseTimestamp(base::trimBlanks(line.substr(0, arrow))));
  times.end = TRY(parseTimestamp(endText));
  if (times.end < times.start) {
    return base::fail("cue ends before it starts: " + base::quote(line));
  }
  return times;
}

}  // namespace subtitles
