// Feeds arbitrary bytes to the WAV reader: the header, then every frame.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "internal/chopwave/wav_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (file == nullptr) return 0;
  if (auto wav = chopwave::readWavHeader(file, "fuzz.wav")) {
    std::vector<uint8_t> buffer(static_cast<size_t>(wav->format.frameSize()) * 4);
    while (true) {
      const auto got = chopwave::readWavFrames(file, *wav, buffer, "fuzz.wav");
      if (!got || *got == 0) break;
      // Only whole frames, never more than asked for.
      if (*got % static_cast<size_t>(wav->format.frameSize()) != 0 || *got > buffer.size()) {
        __builtin_trap();
      }
    }
  }
  std::fclose(file);
  return 0;
}
