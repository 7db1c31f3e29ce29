// Feeds arbitrary text to the SRT operations: shifting never fails, and
// renumbering what was shifted keeps one output line per input line after
// the leading blank ones.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cmd/transcribe/srt.h"
#include "internal/base/core/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string shifted = transcribe::offsetSRT(text, std::chrono::hours(99));
  std::string out;
  transcribe::appendRenumbered(out, shifted, 1);
  const auto lines = [](std::string_view s) {
    size_t n = 0;
    for (char c : s) n += c == '\n';
    return n;
  };
  size_t leadingBlank = 0;  // every shifted line ends with "\n"
  for (size_t at = 0; at < shifted.size(); leadingBlank++) {
    const size_t end = shifted.find('\n', at);
    if (!base::trimSpace(std::string_view(shifted).substr(at, end - at)).empty()) break;
    at = end + 1;
  }
  if (lines(out) != lines(shifted) - leadingBlank) __builtin_trap();
  (void)transcribe::parseSRTTime(text);
  return 0;
}
