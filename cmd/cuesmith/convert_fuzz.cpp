// Any bytes are a transcript: the conversion must neither crash nor hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cmd/cuesmith/convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view transcript(reinterpret_cast<const char*>(data), size);
  for (const bool fromText : {false, true}) {
    const auto out = cuesmith::convertToVTT(transcript, cuesmith::Speakers{.fromText = fromText});
    if (out && out->compare(0, 8, "WEBVTT\n\n") != 0) __builtin_trap();
  }
  return 0;
}
