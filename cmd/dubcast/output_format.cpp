/*
 * Reads a format name by stripping its prefix and any bit rate until only the sample rate is left,
 * and sizes the largest answer from the result.
 */
#include "cmd/dubcast/output_format.h"

#include <charconv>
#include <string>

#include "internal/base/core/text.h"

namespace dubcast {
namespace {

constexpr int kMinRate = 8000;
constexpr int kMaxRate = 192000;
constexpr std::uint64_t kHourSeconds = 3600;

// Decimal digits only, no sign and no leading zero.
bool parseNumber(std::string_view text, int& value) {
  if (text.empty() || text.front() == '0') return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits must fill the whole text, so "44100x" is refused.
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

base::Result<OutputFormat> parseOutputFormat(std::string_view name) {
  OutputFormat format;
  std::string_view rest = name;
  if (rest.starts_with("pcm_")) {
    rest.remove_prefix(4);
  } else if (rest.starts_with("mp3_")) {
    rest.remove_prefix(4);
    format.MP3 = true;
    // The bit rate, when given, is the service's matter.
    int kbps = 0;
    // "mp3_44100_128" is cut to "44100". In "mp3_44100_" no number follows the bar, so the text
    // stays whole and fails as a rate below.
    if (const size_t bar = rest.find('_');
        bar != std::string_view::npos && parseNumber(rest.substr(bar + 1), kbps)) {
      rest = rest.substr(0, bar);
    }
  } else {
    // An empty rest fails parseNumber, so an unknown prefix shares the error below.
    rest = {};
  }
  if (!parseNumber(rest, format.SampleRate) || format.SampleRate < kMinRate ||
      format.SampleRate > kMaxRate) {
    return base::fail("unsupported output format " + base::quote(name) +
                      " (use pcm_<rate> or mp3_<rate>_<kbps>)");
  }
  return format;
}

std::uint64_t maxAnswerBytes(const OutputFormat& format) {
  const std::uint64_t rate = format.MP3 ? 44100 : static_cast<std::uint64_t>(format.SampleRate);
  // Two bytes a sample: 3600 * 44100 * 2 = 317,520,000 bytes for MP3.
  return kHourSeconds * rate * 2;
}

}  // namespace dubcast
