#include "cmd/cuesmith/convert.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

#include "internal/base/core/text.h"
#include "internal/subtitles/escape.h"

namespace cuesmith {
namespace {

constexpr size_t kStampLength = 11;  // "hh:mm:ss:ff"
constexpr int kFramesPerSecond = 25;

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
  std::string_view rest;  // what follows on the line, a bracket closing the range dropped
};

// What follows a range that ends at i: "[range] text" and "(range) text"
// lose the bracket that closes the one before the range.
std::string_view restAfterRange(std::string_view line, size_t start, size_t i) {
  size_t before = start;
  while (before > 0 && isRangeSpace(line[before - 1])) before--;
  if (before == 0 || (line[before - 1] != '[' && line[before - 1] != '(')) return line.substr(i);
  const char closing = line[before - 1] == '[' ? ']' : ')';
  size_t after = i;
  while (after < line.size() && isRangeSpace(line[after])) after++;
  if (after < line.size() && line[after] == closing) return line.substr(after + 1);
  return line.substr(i);
}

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
    return TimeRange{line.substr(start, kStampLength), line.substr(i, kStampLength),
                     restAfterRange(line, start, i + kStampLength)};
  }
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Lower-case letters of the Latin, Greek and Cyrillic alphabets.
bool startsLowerCase(std::string_view word) {
  const char32_t r = base::decodeRune(word).rune;
  return (r >= 'a' && r <= 'z') || (r >= 0xDF && r <= 0xFF && r != 0xF7) ||
         (r >= 0x3B1 && r <= 0x3C9) || (r >= 0x430 && r <= 0x45F);
}

// One to four words, none of them starting in lower case: "Anna", "Ben
// Okafor", "Speaker 2", but not the start of a sentence.
bool looksLikeName(std::string_view name) {
  size_t words = 0;
  for (size_t i = 0; i < name.size(); i++) {
    if (isBlank(name[i]) || (i > 0 && !isBlank(name[i - 1]))) continue;
    if (++words > 4 || startsLowerCase(name.substr(i))) return false;
  }
  return words > 0;
}

struct SpeakerPrefix {
  std::string_view name;
  std::string_view text;  // what follows the colon and its blanks
};

// "Name: text". The colon must end the line or be followed by a blank, so
// that a time such as 10:30 names no one.
std::optional<SpeakerPrefix> findSpeakerPrefix(std::string_view line) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos || (colon + 1 < line.size() && !isBlank(line[colon + 1]))) {
    return std::nullopt;
  }
  const std::string_view name = base::trimSpace(line.substr(0, colon));
  if (!looksLikeName(name)) return std::nullopt;
  return SpeakerPrefix{name, base::trimSpace(line.substr(colon + 1))};
}

// At least two digits, zero-filled.
void appendTwoDigits(std::string& out, int value) {
  if (value >= 100) out += std::to_string(value / 100);
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

void appendMillis(std::string& out, int frame) {
  const int millis = frame * (1000 / kFramesPerSecond);
  const char tail[4] = {'.', static_cast<char>('0' + millis / 100),
                        static_cast<char>('0' + millis / 10 % 10),
                        static_cast<char>('0' + millis % 10)};
  out.append(tail, 4);
}

// "hh:mm:ss.mmm"; seconds and minutes past 59 carry onward.
void appendStamp(std::string& out, int hours, int minutes, int seconds, int frame) {
  minutes += seconds / 60;
  seconds %= 60;
  hours += minutes / 60;
  minutes %= 60;
  appendTwoDigits(out, hours);
  out += ':';
  appendTwoDigits(out, minutes);
  out += ':';
  appendTwoDigits(out, seconds);
  appendMillis(out, frame);
}

int twoDigits(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

// A stamp that the time-range scan matched: four two-digit fields.
struct Stamp {
  int hours, minutes, seconds, frame;

  explicit Stamp(std::string_view text)
      : hours(twoDigits(text.data())),
        minutes(twoDigits(text.data() + 3)),
        seconds(twoDigits(text.data() + 6)),
        frame(twoDigits(text.data() + 9)) {}

  int64_t frames() const {
    return ((int64_t{hours} * 60 + minutes) * 60 + seconds) * kFramesPerSecond + frame;
  }
};

void appendMatchedStamp(std::string& out, std::string_view text, const Stamp& stamp) {
  // The common case: the first three fields copy as they are.
  if (stamp.minutes < 60 && stamp.seconds < 60) {
    out.append(text.data(), 8);
    appendMillis(out, stamp.frame);
    return;
  }
  appendStamp(out, stamp.hours, stamp.minutes, stamp.seconds, stamp.frame);
}

// "start --> end" for the cue of a range on line lineNumber.
base::Result<void> appendRange(std::string& out, const TimeRange& range, size_t lineNumber) {
  const Stamp start(range.start), end(range.end);
  for (const auto& [text, stamp] : {std::pair{range.start, start}, std::pair{range.end, end}}) {
    if (stamp.frame >= kFramesPerSecond) {
      return base::fail("line " + std::to_string(lineNumber) + ": " + std::string(text) +
                        " has frame " + std::to_string(stamp.frame) + "; a second has " +
                        std::to_string(kFramesPerSecond) + " frames, 00 to " +
                        std::to_string(kFramesPerSecond - 1));
    }
  }
  if (end.frames() < start.frames()) {
    return base::fail("line " + std::to_string(lineNumber) + ": the time range " +
                      std::string(range.start) + " - " + std::string(range.end) +
                      " ends before it starts");
  }
  appendMatchedStamp(out, range.start, start);
  out += " --> ";
  appendMatchedStamp(out, range.end, end);
  return {};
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
  if (count != 4 || fields[3] >= kFramesPerSecond) return std::string(timestamp);
  std::string out;
  appendStamp(out, fields[0], fields[1], fields[2], fields[3]);
  return out;
}

constexpr size_t kPiece = 1 << 20;

VttConverter::VttConverter(Emit emit, const Speakers& speakers)
    : emit_(std::move(emit)), speakersFromText_(speakers.fromText) {
  vtt_.reserve(kPiece + (1 << 12));
  setSpeaker(speakers.defaultName);
}

base::Result<void> VttConverter::feed(std::string_view bytes) {
  while (!bytes.empty()) {
    const void* nl = std::memchr(bytes.data(), '\n', bytes.size());
    if (nl == nullptr) {
      partialLine_.append(bytes);
      return {};
    }
    const auto end = static_cast<size_t>(static_cast<const char*>(nl) - bytes.data());
    std::string_view line = bytes.substr(0, end);
    if (!partialLine_.empty()) {
      partialLine_.append(line);
      line = partialLine_;
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    TRY_VOID(takeLine(line));
    partialLine_.clear();
    bytes.remove_prefix(end + 1);
  }
  return {};
}

base::Result<size_t> VttConverter::finish() {
  if (!partialLine_.empty()) TRY_VOID(takeLine(partialLine_));
  partialLine_.clear();
  endCue();
  emit_(vtt_);
  vtt_.clear();
  return cues_;
}

base::Result<void> VttConverter::takeLine(std::string_view line) {
  lineNumber_++;
  if (const auto range = findTimeRange(line)) {
    endCue();
    timestamp_.clear();
    TRY_VOID(appendRange(timestamp_, *range, lineNumber_));
    passageStarts_ = true;
    addText(base::trimSpace(range->rest));
  } else {
    addText(base::trimSpace(line));
  }
  if (vtt_.size() >= kPiece) {
    emit_(vtt_);
    vtt_.clear();
  }
  return {};
}

void VttConverter::setSpeaker(std::string_view name) {
  speakerTag_ = "\n<v ";
  subtitles::appendEscaped(speakerTag_, name);
  speakerTag_ += '>';
}

// A cue opens with its passage's first text, once the speaker is known: a
// passage without any text gives no cue.
void VttConverter::addText(std::string_view text) {
  if (text.empty()) return;
  if (speakersFromText_ && passageStarts_) {
    if (const auto prefix = findSpeakerPrefix(text)) {
      setSpeaker(prefix->name);
      text = prefix->text;
    }
  }
  passageStarts_ = false;
  if (text.empty() || timestamp_.empty()) return;
  if (cueOpen_) {
    vtt_ += ' ';
  } else {
    vtt_ += timestamp_;
    vtt_ += speakerTag_;
    cueOpen_ = true;
  }
  subtitles::appendEscaped(vtt_, text);
}

void VttConverter::endCue() {
  if (!cueOpen_) return;
  vtt_ += "\n\n";
  cueOpen_ = false;
  cues_++;
}

base::Result<std::string> convertToVTT(std::string_view content, const Speakers& speakers) {
  std::string vtt;
  TRY_VOID(convertToVTT(
      content, [&](std::string_view piece) { vtt += piece; }, speakers));
  return vtt;
}

base::Result<size_t> convertToVTT(std::string_view content, const VttConverter::Emit& emit,
                                  const Speakers& speakers) {
  VttConverter converter(emit, speakers);
  TRY_VOID(converter.feed(content));
  return converter.finish();
}

}  // namespace cuesmith
