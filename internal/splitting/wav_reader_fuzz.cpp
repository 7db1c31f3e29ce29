// Feeds arbitrary bytes to the WAV reader: the header, then every frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "internal/base/platform/files.h"
#include "internal/base/platform/folders.h"
#include "internal/splitting/wav_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const std::string path = base::tempFolder() + "/chopwave_wav_fuzz.wav";
  if (!base::writeFile(path, {reinterpret_cast<const char*>(data), size})) return 0;
  auto file = base::openFile(path, base::OpenMode::Read);
  if (!file) return 0;
  if (auto wav = splitting::readWavHeader(*file)) {
    std::vector<uint8_t> buffer(static_cast<size_t>(wav->format.frameSize()) * 4);
    while (true) {
      const auto got = splitting::readWavFrames(*file, *wav, buffer);
      if (!got || *got == 0) break;
      // Only whole frames, never more than asked for.
      if (*got % static_cast<size_t>(wav->format.frameSize()) != 0 || *got > buffer.size()) {
        std::abort();
      }
    }
  }
  return 0;
}
