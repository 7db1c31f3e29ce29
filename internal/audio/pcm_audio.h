// One channel of 64-bit samples (full scale +-1.0) and the 16-bit WAV files
// that clips and outputs are stored in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "internal/base/core/error.h"

namespace audio {

struct PCMAudio {
  std::vector<double> Data;
  int64_t SampleRate = 0;
};

// Signed 16-bit little-endian samples, each scaled by 2^-15.
// Fails with "raw PCM data length is not even".
base::Result<PCMAudio> rawPCMToPCMAudio(std::string_view raw, int64_t sampleRate);

// Writes a 16-bit mono WAV file (44-byte header, no other chunk), created or
// truncated with mode 0666; every sample x is stored as trunc(x * 32767).
base::Result<void> saveToWAV(const PCMAudio& pcm, const std::string& outputPath);

// Reads every sample of a WAV file's data chunk, in file order (channels stay
// interleaved), as its integer value times 2^-15, at the file's stated rate.
// Errors: "failed to open audio file <path>: <reason>", "failed to decode
// WAV file <path>: <reason>".
base::Result<PCMAudio> loadPCMAudio(const std::string& filePath);

// loadPCMAudio into pcm, reusing its buffer (for loops over many clips).
base::Result<void> loadPCMAudioInto(const std::string& filePath, PCMAudio& pcm);

// The clip without trailing silence when at least 100 samples of
// |x| <= 0.001 end it; a clip with no louder sample becomes empty.
PCMAudio trimEndSilence(PCMAudio pcm);

}  // namespace audio
