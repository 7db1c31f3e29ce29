// What the WebVTT and SRT readers share: lines, cue timings, and the text
// items of a cue line.
#pragma once

#include <string>
#include <string_view>

#include "cmd/dubcast/script/subtitles.h"
#include "internal/base/core/duration.h"
#include "internal/base/core/error.h"
#include "internal/subtitles/cue_text.h"

namespace dubcast {

using subtitles::isBlankLine;
using subtitles::isTimingLine;
using subtitles::LineReader;

// "start --> end [settings]", times as [hours:]mm:ss.mmm (or ,mmm); the end
// must not come before the start.
base::Result<Cue> parseCueTiming(std::string_view line);

// The plain-text items of a cue line: every tag and inline timestamp splits
// the line and is dropped; "&amp;", "&lt;", "&gt;", "&nbsp;" and numeric
// references ("&#62;", "&#x3E;") are decoded, others stay as written; items
// are trimmed of white space and empty ones left out.
CueLine cueLineItems(std::string_view line);

// The speaker named by the line's first voice span that names one ("<v
// Anna>", "<v.loud Anna Lee>"), references decoded and white space trimmed;
// empty when there is none.
std::string voiceName(std::string_view line);

}  // namespace dubcast
