// The cue model that planning reads: per cue its times and its lines, each
// line a list of plain-text items (markup removed, references decoded).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "internal/base/core/duration.h"
#include "internal/base/core/error.h"

namespace dubcast {

using CueLine = std::vector<std::string>;  // the line's text items

struct Cue {
  base::Duration StartTime{0};
  base::Duration EndTime{0};
  std::vector<CueLine> Lines;
  std::string Speaker;  // the WebVTT cue's first voice span's name; empty when none
};

using Subtitles = std::vector<Cue>;

// Reads a subtitle file, WebVTT (.vtt) or SubRip (.srt) by its extension,
// letter case ignored. A .vtt file without the WebVTT signature on its first
// line and without WebVTT cues is read as SubRip.
base::Result<Subtitles> readSubtitleFile(const std::string& path);

// The readers of the two formats; errors name the line ("line 7: ...").
base::Result<Subtitles> parseWebVTT(std::string_view content);
base::Result<Subtitles> parseSRT(std::string_view content);

// One cue from 0 to 100ms holding text unchanged as its only item.
Subtitles buildSingleSegmentSubtitles(std::string text);

}  // namespace dubcast
