#include "cmd/cuesmith/convert.h"

#include <fmt/format.h>

#include <cstring>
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

void appendCue(std::string& vtt, const std::string& timestamp,
               const std::vector<std::string_view>& text) {
  vtt += timestamp;
  vtt += "\n<v Speaker>";
  for (size_t i = 0; i < text.size(); i++) {
    if (i > 0) vtt += ' ';
    vtt += text[i];
  }
  vtt += "\n\n";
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
  int hours = fields[0], minutes = fields[1], seconds = fields[2];
  const int frame = fields[3];
  if (frame >= 25) {
    seconds += frame / 25;
    minutes += seconds / 60;
    seconds %= 60;
    hours += minutes / 60;
    minutes %= 60;
  }
  return fmt::format("{:02}:{:02}:{:02}.{:03}", hours, minutes, seconds, frame % 25 * 40);
}

std::string convertToVTT(std::string_view content) {
  std::string vtt = "WEBVTT\n\n";
  vtt.reserve(content.size() + content.size() / 4 + 16);
  std::string currentTimestamp;
  std::vector<std::string_view> currentText;

  size_t from = 0;
  while (from < content.size()) {
    const void* nl = std::memchr(content.data() + from, '\n', content.size() - from);
    const size_t end = nl ? static_cast<size_t>(static_cast<const char*>(nl) - content.data())
                          : content.size();
    std::string_view line = content.substr(from, end - from);
    from = end + 1;
    if (nl && !line.empty() && line.back() == '\r') line.remove_suffix(1);

    if (const auto range = findTimeRange(line)) {
      if (!currentTimestamp.empty() && !currentText.empty()) {
        appendCue(vtt, currentTimestamp, currentText);
      }
      currentTimestamp = convertTimestamp(range->start);
      currentTimestamp += " --> ";
      currentTimestamp += convertTimestamp(range->end);
      currentText.clear();
    } else if (const std::string_view text = base::trimSpace(line); !text.empty()) {
      currentText.push_back(text);
    }
  }
  if (!currentTimestamp.empty() && !currentText.empty()) {
    appendCue(vtt, currentTimestamp, currentText);
  }
  return vtt;
}

}  // namespace cuesmith
