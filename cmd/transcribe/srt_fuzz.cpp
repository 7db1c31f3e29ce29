// Feeds arbitrary text to the SRT operations: shifting never fails, and
// renumbering what was shifted keeps one output line per input line.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cmd/transcribe/srt.h"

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
  if (lines(out) != lines(shifted)) __builtin_trap();
  (void)transcribe::parseSRTTime(text);
  return 0;
}
