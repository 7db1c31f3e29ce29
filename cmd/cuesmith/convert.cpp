#include "cmd/cuesmith/convert.h"

#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "internal/base/text.h"

namespace cuesmith {
namespace {

constexpr size_t kStampLength = 11;  // "hh:mm:ss:ff"

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isStampAt(std::string_view line, size_t i) {
  if (i + kStampLength > line.size()) return false;
  const char* p = line.data() + i;
  return isDigit(p[0]) && isDigit(p[1]) && p[2] == ':' && isDigit(p[3]) && isDigit(p[4]) &&
         p[5] == ':' && isDigit(p[6]) && isDigit(p[7]) && p[8] == ':' && isDigit(p[9]) &&
         isDigit(p[10]);
}

bool isRangeSpace(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\r'; }

struct TimeRange {
  std::string_view start;
  std::string_view end;
};

// The leftmost "stamp, spaces, dash, spaces, stamp" in the line. Every match
// has its first colon two bytes after its start, so only those places are tried.
std::optional<TimeRange> findTimeRange(std::string_view line) {
  size_t from = 0;
  while (true) {
    const void* hit = std::memchr(line.data() + from, ':', line.size() - from);
    if (hit == nullptr) return std::nullopt;
    const size_t colon = static_cast<size_t>(static_cast<const char*>(hit) - line.data());
    from = colon + 1;
    if (colon < 2 || !isStampAt(line, colon - 2)) continue;
    const size_t start = colon - 2;
    size_t i = start + kStampLength;
    while (i < line.size() && isRangeSpace(line[i])) i++;
    if (i >= line.size() || line[i] != '-') continue;
    i++;
    while (i < line.size() && isRangeSpace(line[i])) i++;
    if (!isStampAt(line, i)) continue;
    return TimeRange{line.substr(start, kStampLength), line.substr(i, kStampLength)};
  }
}

// Cue text with "&", "<" and ">" as character references, as WebVTT
// requires: a "<" would open a tag and "-->" would end the cue's text.
void appendEscaped(std::string& vtt, std::string_view text) {
  while (!text.empty()) {
    const size_t special = text.find_first_of("&<>");
    vtt += text.substr(0, special);
    if (special == std::string_view::npos) break;
    vtt += text[special] == '&' ? "&amp;" : text[special] == '<' ? "&lt;" : "&gt;";
    text.remove_prefix(special + 1);
  }
}

void appendCue(std::string& vtt, const std::string& timestamp, std::string_view speaker,
               const std::vector<std::string_view>& text) {
  vtt += timestamp;
  vtt += "\n<v ";
  appendEscaped(vtt, speaker);
  vtt += '>';
  for (size_t i = 0; i < text.size(); i++) {
    if (i > 0) vtt += ' ';
    appendEscaped(vtt, text[i]);
  }
  vtt += "\n\n";
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

struct SpeakerPrefix {
  std::string_view name;
  std::string_view text;  // what follows the colon and its blanks
};

// "Name: text", the name one to four words. The colon must end the line or
// be followed by a blank, so that a time such as 10:30 names no one.
std::optional<SpeakerPrefix> findSpeakerPrefix(std::string_view line) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos || (colon + 1 < line.size() && !isBlank(line[colon + 1]))) {
    return std::nullopt;
  }
  const std::string_view name = base::trimSpace(line.substr(0, colon));
  size_t words = 0;
  for (size_t i = 0; i < name.size(); i++) {
    if (!isBlank(name[i]) && (i == 0 || isBlank(name[i - 1]))) words++;
  }
  if (words < 1 || words > 4) return std::nullopt;
  return SpeakerPrefix{name, base::trimSpace(line.substr(colon + 1))};
}

// At least two digits, zero-filled.
void appendTwoDigits(std::string& out, int value) {
  if (value >= 100) out += std::to_string(value / 100);
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

// "hh:mm:ss.mmm" at 25 frames per second; frames past 24, seconds and
// minutes past 59 carry onward.
void appendStamp(std::string& out, int hours, int minutes, int seconds, int frame) {
  seconds += frame / 25;
  minutes += seconds / 60;
  seconds %= 60;
  hours += minutes / 60;
  minutes %= 60;
  appendTwoDigits(out, hours);
  out += ':';
  appendTwoDigits(out, minutes);
  out += ':';
  appendTwoDigits(out, seconds);
  const int millis = frame % 25 * 40;
  const char tail[4] = {'.', static_cast<char>('0' + millis / 100),
                        static_cast<char>('0' + millis / 10 % 10),
                        static_cast<char>('0' + millis % 10)};
  out.append(tail, 4);
}

int twoDigits(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

// A stamp that the time-range scan matched: four two-digit fields.
void appendMatchedStamp(std::string& out, std::string_view stamp) {
  const char* p = stamp.data();
  const int frame = twoDigits(p + 9);
  // The common case: the first three fields copy as they are.
  if (frame < 25 && twoDigits(p + 3) < 60 && twoDigits(p + 6) < 60) {
    out.append(p, 8);
    const int millis = frame * 40;
    const char tail[4] = {'.', static_cast<char>('0' + millis / 100),
                          static_cast<char>('0' + millis / 10 % 10),
                          static_cast<char>('0' + millis % 10)};
    out.append(tail, 4);
    return;
  }
  appendStamp(out, twoDigits(p), twoDigits(p + 3), twoDigits(p + 6), frame);
}

}  // namespace

std::string convertTimestamp(std::string_view timestamp) {
  int fields[4];
  size_t count = 0;
  size_t from = 0;
  while (true) {
    const size_t colon = timestamp.find(':', from);
    const std::string_view field = timestamp.substr(from, colon - from);
    if (count == 4 || field.empty() || field.size() > 9) return std::string(timestamp);
    int value = 0;
    for (char c : field) {
      if (!isDigit(c)) return std::string(timestamp);
      value = value * 10 + (c - '0');
    }
    fields[count++] = value;
    if (colon == std::string_view::npos) break;
    from = colon + 1;
  }
  if (count != 4) return std::string(timestamp);
  std::string out;
  appendStamp(out, fields[0], fields[1], fields[2], fields[3]);
  return out;
}

std::string convertToVTT(std::string_view content, const Speakers& speakers) {
  std::string vtt;
  convertToVTT(
      content, [&](std::string_view piece) { vtt += piece; }, speakers);
  return vtt;
}

void convertToVTT(std::string_view content, const std::function<void(std::string_view)>& emit,
                  const Speakers& speakers) {
  constexpr size_t kPiece = 1 << 20;
  std::string vtt = "WEBVTT\n\n";
  vtt.reserve(kPiece + (1 << 12));
  std::string currentTimestamp;
  std::vector<std::string_view> currentText;
  std::string_view currentSpeaker = speakers.defaultName;
  bool passageStarts = false;  // the next text line is the first of a passage

  size_t from = 0;
  while (from < content.size()) {
    const void* nl = std::memchr(content.data() + from, '\n', content.size() - from);
    const size_t end =
        nl ? static_cast<size_t>(static_cast<const char*>(nl) - content.data()) : content.size();
    std::string_view line = content.substr(from, end - from);
    from = end + 1;
    if (nl && !line.empty() && line.back() == '\r') line.remove_suffix(1);

    if (const auto range = findTimeRange(line)) {
      if (!currentTimestamp.empty() && !currentText.empty()) {
        appendCue(vtt, currentTimestamp, currentSpeaker, currentText);
        if (vtt.size() >= kPiece) {
          emit(vtt);
          vtt.clear();
        }
      }
      currentTimestamp.clear();
      appendMatchedStamp(currentTimestamp, range->start);
      currentTimestamp += " --> ";
      appendMatchedStamp(currentTimestamp, range->end);
      currentText.clear();
      passageStarts = true;
    } else if (std::string_view text = base::trimSpace(line); !text.empty()) {
      if (speakers.fromText && passageStarts) {
        if (const auto prefix = findSpeakerPrefix(text)) {
          currentSpeaker = prefix->name;
          text = prefix->text;
        }
      }
      passageStarts = false;
      if (!text.empty()) currentText.push_back(text);
    }
  }
  if (!currentTimestamp.empty() && !currentText.empty()) {
    appendCue(vtt, currentTimestamp, currentSpeaker, currentText);
  }
  emit(vtt);
}

}  // namespace cuesmith
