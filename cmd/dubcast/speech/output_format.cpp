/*
 * Reads a format's name into its kind and sample rate, and works out how large an answer may grow.
 * answerBytes() needs the results of the other two: the parsed format and the duration that
 * longestClip() allows the text.
 */
#include "cmd/dubcast/speech/output_format.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <string>

#include "internal/base/core/text.h"

namespace dubcast {
namespace {

constexpr int kMinRate = 8000;
constexpr int kMaxRate = 192000;

// Decimal digits only, no sign and no leading zero.
bool parseNumber(std::string_view text, int& value) {
  if (text.empty() || text.front() == '0') return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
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
    // "mp3_44100_128" leaves "44100". If what follows the bar is no number, as in "mp3_44100_x",
    // rest keeps the bar and fails as a rate below.
    if (const size_t bar = rest.find('_');
        bar != std::string_view::npos && parseNumber(rest.substr(bar + 1), kbps)) {
      rest = rest.substr(0, bar);
    }
  } else {
    // An empty rest makes parseNumber fail, so unknown prefixes share the error below.
    rest = {};
  }
  if (!parseNumber(rest, format.SampleRate) || format.SampleRate < kMinRate ||
      format.SampleRate > kMaxRate) {
    return base::fail("unsupported output format " + base::quote(name) +
                      " (use pcm_<rate> or mp3_<rate>_<kbps>)");
  }
  return format;
}

base::Duration longestClip(std::string_view text) {
  constexpr auto kPerByte = std::chrono::milliseconds(250);
  constexpr auto kShortest = std::chrono::seconds(30);
  // 100 bytes would give 25 seconds and are raised to 30; 200 bytes give 50.
  return std::max<base::Duration>(kShortest, kPerByte * static_cast<std::int64_t>(text.size()));
}

std::uint64_t answerBytes(const OutputFormat& format, base::Duration duration) {
  constexpr std::uint64_t kMP3BytesPerSecond = 320000 / 8;
  const std::uint64_t perSecond =
      format.MP3 ? kMP3BytesPerSecond : static_cast<std::uint64_t>(format.SampleRate) * 2;
  // Rounded up so that a part of a second still has room: 30.25 seconds count as 31, which is
  // 2,734,200 bytes for pcm_44100.
  const auto seconds = std::chrono::ceil<std::chrono::seconds>(duration).count();
  return perSecond * static_cast<std::uint64_t>(seconds);
}

}  // namespace dubcast
