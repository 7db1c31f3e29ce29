/*
 * Reads the parts of a subtitle cue: its timing line, its speaker and its text. voiceName and
 * cueLineItems scan for tags the same way, from "<" to the next ">", and stop at one that is not
 * closed. The first keeps the name in a voice tag, the second the text between tags. Both see one
 * line at a time and carry nothing over to the next.
 */
#include "cmd/dubcast/script/cue_text.h"

#include <algorithm>

#include "internal/base/core/text.h"

namespace dubcast {
namespace {

using subtitles::decodeReferences;

// Appends the decoded run, trimmed, when not empty.
void appendItem(CueLine& items, std::string_view run) {
  // Decoding follows the split at tags, so a "<" written as a reference stays text.
  const std::string text = decodeReferences(run);
  const std::string_view trimmed = base::trimSpace(text);
  if (!trimmed.empty()) items.emplace_back(trimmed);
}

bool isTagSpace(char c) { return c == ' ' || c == '\t' || c == '\f'; }

// The annotation of a voice tag's body ("v Name" or "v.class Name", between
// "<" and ">"), decoded and trimmed; empty for any other tag.
std::string voiceAnnotation(std::string_view tag) {
  // The second character is checked so that a longer tag name that starts with v is not taken for
  // a voice.
  if (tag.empty() || tag[0] != 'v' || (tag.size() > 1 && tag[1] != '.' && !isTagSpace(tag[1]))) {
    return "";
  }
  // In "v.loud Mary Ann" the first space ends the class, leaving "Mary Ann".
  const size_t space = std::ranges::find_if(tag, isTagSpace) - tag.begin();
  if (space == tag.size()) return "";
  return std::string(base::trimSpace(decodeReferences(tag.substr(space + 1))));
}

}  // namespace

base::Result<Cue> parseCueTiming(std::string_view line) {
  const subtitles::CueTimes times = TRY(subtitles::parseCueTimes(line));
  Cue cue;
  cue.StartTime = times.start;
  cue.EndTime = times.end;
  return cue;
}

std::string voiceName(std::string_view line) {
  for (size_t at = 0; at < line.size();) {
    const size_t open = line.find('<', at);
    if (open == std::string_view::npos) break;
    const size_t close = line.find('>', open + 1);
    if (close == std::string_view::npos) break;
    // A voice tag without a name is passed over, and the first one with a name wins.
    if (std::string name = voiceAnnotation(line.substr(open + 1, close - open - 1));
        !name.empty()) {
      return name;
    }
    at = close + 1;
  }
  return "";
}

CueLine cueLineItems(std::string_view line) {
  CueLine items;
  size_t runStart = 0;
  for (size_t at = 0; at < line.size();) {
    const size_t open = line.find('<', at);
    if (open == std::string_view::npos) break;
    const size_t close = line.find('>', open + 1);
    if (close == std::string_view::npos) break;  // a lone "<" is text
    // "Hi <b>there</b> Bob" gives three items: "Hi", "there" and "Bob".
    appendItem(items, line.substr(runStart, open - runStart));
    runStart = at = close + 1;
  }
  appendItem(items, line.substr(runStart));
  return items;
}

}  // namespace dubcast
