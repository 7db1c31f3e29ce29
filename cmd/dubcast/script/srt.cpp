// The SubRip reader: numbered blocks of a timing line and text lines, as
// the transcription tool writes them.
#include <fmt/format.h>

#include "cmd/dubcast/script/cue_text.h"
#include "cmd/dubcast/script/subtitles.h"

namespace dubcast {

base::Result<Subtitles> parseSRT(std::string_view content) {
  Subtitles cues;
  LineReader lines(content);
  bool inCue = false;  // between a timing line and the next blank line
  std::string_view line;
  while (lines.next(line)) {
    if (isBlankLine(line)) {
      inCue = false;
    } else if (isTimingLine(line)) {
      auto cue = parseCueTiming(line);
      if (!cue) return base::fail(fmt::format("line {}: {}", lines.number, cue.error().message));
      cues.push_back(std::move(*cue));
      inCue = true;
    } else if (inCue) {
      if (CueLine items = cueLineItems(line); !items.empty()) {
        cues.back().Lines.push_back(std::move(items));
      }
    }
    // Outside a cue only the block's number can stand, which is not text.
  }
  return cues;
}

}  // namespace dubcast
