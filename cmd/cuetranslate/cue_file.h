// A subtitle file as it is written, so that a translation changes nothing
// but the spoken text: the header, notes and styles, each cue's identifier
// and timing line stay as they are, and only its text lines are replaced.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "internal/base/core/error.h"
#include "internal/subtitles/cue_text.h"

namespace cuetranslate {

enum class SubtitleFormat { WebVTT, SRT };

struct CueBlock {
  std::string id;      // the identifier line; empty when the cue has none
  std::string timing;  // the timing line as written
  subtitles::CueTimes times;
  std::vector<std::string> lines;  // the text lines as written
};

// A block that is not a cue (the WebVTT header, a NOTE, a STYLE or REGION
// block), kept line for line; or, when cue is set, that cue.
struct Block {
  std::vector<std::string> lines;
  bool isCue = false;
  CueBlock cue;
};

struct CueFile {
  SubtitleFormat format = SubtitleFormat::WebVTT;
  std::string newline = "\n";  // the file's own line end
  std::vector<Block> blocks;
  size_t blankLinesAtEnd = 0;  // after the last block
};

// A WebVTT file starts with "WEBVTT" (after a byte order mark); anything
// else is read as SubRip. Errors name the line ("line 7: ...").
base::Result<CueFile> parseCueFile(std::string_view content);

// The output's format by its extension (".vtt" or ".srt", letter case
// ignored).
base::Result<SubtitleFormat> formatOfPath(const std::string& path);

// The file in the given format: in its own, as it was read with each cue's
// text lines as they now are; into the other, with SRT numbering or the
// WebVTT header and each format's timing lines.
std::string writeCueFile(const CueFile& file, SubtitleFormat format);

// The file's cues, in order, to read and to put translations into.
std::vector<CueBlock*> cuesOf(CueFile& file);

}  // namespace cuetranslate
