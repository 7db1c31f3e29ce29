// The WebVTT reader: cues after the "WEBVTT" line; identifiers, settings and
// NOTE, STYLE and REGION blocks are not text.
#include <fmt/format.h>

#include "cmd/dubcast/script/cue_text.h"
#include "cmd/dubcast/script/subtitles.h"

namespace dubcast {
namespace {

std::string_view firstWord(std::string_view line) {
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  line.remove_prefix(start);
  return line.substr(0, line.find_first_of(" \t"));
}

bool startsBlockThatIsNotACue(std::string_view line) {
  const std::string_view word = firstWord(line);
  return line.starts_with(word) && (word == "NOTE" || word == "STYLE" || word == "REGION");
}

enum class State {
  BeforeHeader,   // looking for the WEBVTT line
  Header,         // the header block: metadata, or a first cue without a blank line
  Skipping,       // a NOTE, STYLE or REGION block
  Between,        // between blocks
  CueIdentifier,  // lines before a timing line
  CueText,
};

}  // namespace

base::Result<Subtitles> parseWebVTT(std::string_view content) {
  Subtitles cues;
  LineReader lines(content);
  State state = State::BeforeHeader;
  std::string_view line;
  while (lines.next(line)) {
    const bool blank = isBlankLine(line);
    switch (state) {
      case State::BeforeHeader:
        if (firstWord(line) == "WEBVTT") state = State::Header;
        continue;
      case State::Skipping:
        if (blank) state = State::Between;
        continue;
      case State::Between:
        if (blank) continue;
        if (startsBlockThatIsNotACue(line)) {
          state = State::Skipping;
          continue;
        }
        break;
      case State::Header:
      case State::CueIdentifier:
      case State::CueText:
        if (blank) {
          state = State::Between;
          continue;
        }
        break;
    }
    if (isTimingLine(line)) {
      auto cue = parseCueTiming(line);
      if (!cue) return base::fail(fmt::format("line {}: {}", lines.number, cue.error().message));
      cues.push_back(std::move(*cue));
      state = State::CueText;
    } else if (state == State::CueText) {
      if (cues.back().Speaker.empty()) cues.back().Speaker = voiceName(line);
      if (CueLine items = cueLineItems(line); !items.empty()) {
        cues.back().Lines.push_back(std::move(items));
      }
    } else if (state == State::Between) {
      state = State::CueIdentifier;
    }
  }
  return cues;
}

}  // namespace dubcast
