// The spoken text of cues, taken out for translation and put back: a cue's
// lines run together into one passage, and a line that opens with a voice
// tag ("<v Anna>") starts a passage of its own, so that each speaker's words
// are translated apart. The tags that open a passage's first line and close
// its last stay as written around the translation; tags inside the text
// cannot follow the words through a translation and are left out.
#pragma once

#include <string>
#include <vector>

#include "cmd/cuetranslate/cue_file.h"

namespace cuetranslate {

struct Passage {
  size_t cue = 0;                     // index among the file's cues
  size_t firstLine = 0, endLine = 0;  // the cue's text lines it covers
  std::string id;                     // "7", or "7.2" for a cue's second passage
  std::string text;                   // plain text, references decoded; may be empty
  std::string translation;
};

// The passages of every cue, in order; references decoded when decode is
// set (WebVTT text).
std::vector<Passage> passagesOf(const std::vector<const CueBlock*>& cues, bool decode);

// Each cue's text lines with every passage's translation in place of its
// lines, escaped for WebVTT when escape is set; a passage without text
// keeps its lines.
void putTranslations(std::vector<CueBlock*>& cues, const std::vector<Passage>& passages,
                     bool escape);

// The text on one line: every run of white space, line ends included, as
// one space, none at either end; a translation must not end its cue early.
std::string asOneLine(std::string_view text);

// The characters (Unicode code points) of UTF-8 text.
size_t characterCount(std::string_view text);

}  // namespace cuetranslate
