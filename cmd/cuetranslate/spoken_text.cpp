/*
 * Turns cue lines into passages of plain text for an engine, and puts the translations back
 * between the tags that open and close them. passagesOf records which lines each passage spans,
 * and putTranslations relies on those indexes, so the cues' lines must not change between the two
 * calls. A passage without words keeps an empty text, which marks it to be left as it is.
 */
#include "cmd/cuetranslate/spoken_text.h"

#include "internal/base/core/text.h"
#include "internal/subtitles/escape.h"

namespace cuetranslate {
namespace {

// Where the tags that open a line end, and where those that close it start.
struct LineShape {
  size_t textStart = 0, textEnd = 0;
};

// Several tags in a row are taken at either end. A voice tag for Anna followed by text gives a
// textStart of 8; "please." with a closing v tag, 11 bytes in all, gives a textEnd of 7. In a line
// of tags alone both equal its length.
LineShape shapeOf(std::string_view line) {
  LineShape shape{0, line.size()};
  while (shape.textStart < line.size() && line[shape.textStart] == '<') {
    const size_t close = line.find('>', shape.textStart);
    if (close == std::string_view::npos) break;
    shape.textStart = close + 1;
  }
  while (shape.textEnd > shape.textStart && line[shape.textEnd - 1] == '>') {
    const size_t open = line.rfind('<', shape.textEnd - 1);
    // A closing bracket without an opening one after textStart belongs to the text.
    if (open == std::string_view::npos || open < shape.textStart) break;
    shape.textEnd = open;
  }
  return shape;
}

bool opensWithVoice(std::string_view line) {
  const std::string_view opening = line.substr(0, shapeOf(line).textStart);
  return opening.find("<v ") != std::string_view::npos ||
         opening.find("<v.") != std::string_view::npos;
}

// The line's text without its tags.
std::string plainText(std::string_view line) {
  std::string text;
  for (size_t at = 0; at < line.size();) {
    const size_t open = line.find('<', at);
    const size_t close = open == std::string_view::npos ? open : line.find('>', open);
    // An opening bracket that is never closed is no tag, so the rest of the line is kept as text.
    if (close == std::string_view::npos) {
      text.append(line.substr(at));
      break;
    }
    text.append(line.substr(at, open - at));
    at = close + 1;
  }
  return text;
}

void appendWords(std::string& passage, std::string_view words) {
  words = base::trimSpace(words);
  if (words.empty()) return;
  if (!passage.empty()) passage += ' ';
  passage.append(words);
}

}  // namespace

std::vector<Passage> passagesOf(const std::vector<const CueBlock*>& cues, bool decode) {
  std::vector<Passage> passages;
  for (size_t c = 0; c < cues.size(); c++) {
    const std::vector<std::string>& lines = cues[c]->lines;
    size_t inCue = 0;
    for (size_t i = 0; i < lines.size(); i++) {
      if (i == 0 || opensWithVoice(lines[i])) {
        inCue++;
        // Identifiers count cues by their place from 1, not by the file's own identifier lines,
        // which may be missing: a second cue with two voices gives 2 and 2.2.
        passages.push_back(
            {.cue = c,
             .firstLine = i,
             .endLine = i,
             .id = std::to_string(c + 1) + (inCue > 1 ? "." + std::to_string(inCue) : "")});
      }
      Passage& p = passages.back();
      const std::string plain = plainText(lines[i]);
      // Tags are removed before references are decoded, as a decoded less-than sign would look
      // like the start of a tag.
      appendWords(p.text, decode ? subtitles::decodeReferences(plain) : plain);
      p.endLine = i + 1;
    }
  }
  return passages;
}

void putTranslations(std::vector<CueBlock*>& cues, const std::vector<Passage>& passages,
                     bool escape) {
  // Back to front, so that the line numbers of a cue's earlier passages hold.
  for (auto p = passages.rbegin(); p != passages.rend(); ++p) {
    if (p->text.empty()) continue;
    std::vector<std::string>& lines = cues[p->cue]->lines;
    const std::string& first = lines[p->firstLine];
    const std::string& last = lines[p->endLine - 1];
    // The new line must be complete before the erase below, because first and last refer to lines
    // that it removes.
    std::string line = first.substr(0, shapeOf(first).textStart);
    if (escape) {
      subtitles::appendEscaped(line, p->translation);
    } else {
      line += p->translation;
    }
    line += last.substr(shapeOf(last).textEnd);
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(p->firstLine),
                lines.begin() + static_cast<std::ptrdiff_t>(p->endLine));
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(p->firstLine), line);
  }
}

std::string asOneLine(std::string_view text) {
  std::string line;
  bool blank = false;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      // A blank is only remembered here and written before the next letter, so blanks at the start
      // and end vanish and a run of them becomes one space.
      blank = !line.empty();
      continue;
    }
    if (blank) line += ' ';
    blank = false;
    line += c;
  }
  return line;
}

size_t characterCount(std::string_view text) {
  size_t count = 0;
  for (const char c : text) {
    // Every byte but a UTF-8 continuation byte starts a character: "é", stored as C3 A9, counts as
    // 1.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) count++;
  }
  return count;
}

}  // namespace cuetranslate
