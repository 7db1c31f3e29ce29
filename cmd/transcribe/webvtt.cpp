/*
 * Converts the joined subtitles to WebVTT and tells from the output name whether that is wanted.
 * srtToWebVTT takes one line after another off the front of its input: a line that is exactly a
 * timing pair gets new separators, and any other line, cue numbers included, goes through
 * appendEscaped. A timing line must be recognised first, because escaping would change its arrow.
 */
#include "cmd/transcribe/webvtt.h"

#include <algorithm>

#include "internal/subtitles/escape.h"

namespace transcribe {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "hh:mm:ss,mmm" as formatDuration writes it: two or more hour digits.
bool isStamp(std::string_view s) {
  const size_t hours = s.find(':');
  // From the first colon on, a stamp has 10 characters: "100:02:03,004" has 3 hour digits and 13
  // characters. The size test also keeps the fixed indexes below within rest.
  if (hours == std::string_view::npos || hours < 2 || s.size() != hours + 10) return false;
  const std::string_view rest = s.substr(hours);
  return std::all_of(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(hours), isDigit) &&
         rest[0] == ':' && isDigit(rest[1]) && isDigit(rest[2]) && rest[3] == ':' &&
         isDigit(rest[4]) && isDigit(rest[5]) && rest[6] == ',' && isDigit(rest[7]) &&
         isDigit(rest[8]) && isDigit(rest[9]);
}

// A line that is a timing pair and nothing else, as every timing line of
// the joined subtitles is.
bool isTimingLine(std::string_view line) {
  constexpr std::string_view kArrow = " --> ";
  const size_t arrow = line.find(kArrow);
  return arrow != std::string_view::npos && isStamp(line.substr(0, arrow)) &&
         isStamp(line.substr(arrow + kArrow.size()));
}

}  // namespace

bool wantsWebVTT(std::string_view outputPath) {
  constexpr std::string_view kExtension = ".vtt";
  if (outputPath.size() < kExtension.size()) return false;
  // Only the path's letters are folded, so kExtension must stay in lower case.
  return std::ranges::equal(
      outputPath.substr(outputPath.size() - kExtension.size()), kExtension,
      [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + 32 : a) == b; });
}

std::string srtToWebVTT(std::string_view srt) {
  std::string out = "WEBVTT\n\n";
  out.reserve(out.size() + srt.size() + srt.size() / 8);
  while (!srt.empty()) {
    // A last line without "\n" makes find return npos; cut to the size, end + 1 cannot wrap to 0
    // and repeat the line forever.
    const size_t end = std::min(srt.find('\n'), srt.size());
    const std::string_view line = srt.substr(0, end);
    srt.remove_prefix(std::min(end + 1, srt.size()));
    if (isTimingLine(line)) {
      std::string timing(line);
      std::ranges::replace(timing, ',', '.');
      out += timing;
    } else {
      subtitles::appendEscaped(out, line);
    }
    out += '\n';
  }
  return out;
}

}  // namespace transcribe
