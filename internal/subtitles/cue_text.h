// What every reader of WebVTT and SRT files shares: their lines, cue
// timings, and the character references of cue text.
#pragma once

#include <string>
#include <string_view>

#include "internal/base/core/duration.h"
#include "internal/base/core/error.h"

namespace subtitles {

// Yields the lines of a text one by one: a leading byte order mark is
// skipped, and CRLF, LF and CR all end a line.
struct LineReader {
  std::string_view text;
  size_t number = 0;  // of the line last read, from 1

  explicit LineReader(std::string_view content);
  bool next(std::string_view& line);
};

bool isBlankLine(std::string_view line);

// A timing line holds the arrow "-->".
bool isTimingLine(std::string_view line);

struct CueTimes {
  base::Duration start{0};
  base::Duration end{0};
};

// "start --> end [settings]", times as [hours:]mm:ss.mmm (or ,mmm); the end
// must not come before the start.
base::Result<CueTimes> parseCueTimes(std::string_view line);

// The text with "&amp;", "&lt;", "&gt;", "&nbsp;" and numeric references
// ("&#62;", "&#x3E;") decoded; any other "&" stays as written.
std::string decodeReferences(std::string_view text);

}  // namespace subtitles
