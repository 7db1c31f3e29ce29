// Feeds arbitrary bytes to both subtitle readers: they must return cues or
// an error, never crash, hang or run out of memory.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cmd/dubcast/script/subtitles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)dubcast::parseWebVTT(text);
  (void)dubcast::parseSRT(text);
  return 0;
}
