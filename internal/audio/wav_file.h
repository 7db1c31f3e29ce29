// WAV files at the byte level: the integer-PCM reader used for clips, and
// the streaming 16-bit mono writer used for clips and the mixed output.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "internal/audio/wav.h"
#include "internal/base/core/error.h"
#include "internal/base/platform/file.h"
#include "internal/base/platform/files.h"

namespace audio {

// Opens a file for readWavSamples. Error: "open <path>: <reason>".
base::Result<base::File> openWav(const std::string& path);

// Where a WAV file's samples lie and how they are stored.
struct WavData {
  int64_t sampleRate = 0;
  unsigned channels = 0;
  unsigned bytesPerSample = 0;  // 1 (unsigned), 2, 3 or 4 (signed little-endian)
  uint64_t offset = 0;          // of the first sample's first byte
  uint32_t dataSize = 0;        // bytes, as the data chunk states them
  // The samples the data chunk states, or, in a regular file that ends
  // sooner, the whole samples it holds.
  uint64_t samples = 0;
};

// Reads the chunks before the samples, leaving file at the first sample.
// Errors: "read <path>: <reason>", "PCM chunk not found" (no RIFF/WAVE data
// chunk after a format chunk), or an unsupported format.
base::Result<WavData> readWavHeader(base::File& file);

// Replaces samples by every sample of the data chunk of the open file
// (channels interleaved as stored) times 2^-15, whatever the bit depth, and
// returns the stated sample rate. The caller's buffer is reused, so a loop
// over many files allocates only for a longer file.
// Errors: those of readWavHeader.
base::Result<int64_t> readWavSamples(base::File& file, std::vector<double>& samples);

// A 16-bit mono WAV file being written: the header states sampleCount up
// front, then exactly that many samples are appended.
struct WavWriter {
  base::PendingFile file;
  std::vector<int16_t> block;  // allocated once; the first `used` wait to be written
  size_t used = 0;
};

// Largest sample count whose data size a WAV header can state.
constexpr uint64_t kMaxWavSamples = (audio::kUnknownSize - 36) / 2;

enum class WavTarget {
  InPlace,           // path itself, created or truncated
  ThroughTemporary,  // a temporary name renamed to path by finishWav (unless path is a device)
};

// Creates the file (mode 0666 before the umask) and writes the 44-byte
// header. Errors: "open <path>: <reason>" or a count above kMaxWavSamples
// (checked before the file is touched).
base::Result<WavWriter> createWav(const std::string& path, int64_t sampleRate, uint64_t sampleCount,
                                  WavTarget target = WavTarget::InPlace);

// The 16-bit sample stored for x: trunc(x * 32767), clamped to the 16-bit
// range (callers keep x within +-1; anything else is clamped rather than
// left to an undefined conversion).
int16_t pcm16Sample(double x);

// Appends trunc(x / divisor * 32767) for each x; a divisor of 1 leaves x as it is.
base::Result<void> appendSamples(WavWriter& writer, std::span<const double> samples,
                                 double divisor = 1.0);
base::Result<void> appendSilence(WavWriter& writer, uint64_t count);

// Appends up to count samples read from the file's position in a 16-bit file,
// each value v stored as trunc(v * 32767 / 32768), which is what
// appendSamples stores for v * 2^-15. Returns how many there were: fewer
// than count only when the file ends sooner.
base::Result<uint64_t> appendScaledSamples16(WavWriter& writer, base::File& file, uint64_t count);

// Writes what is buffered, closes the file and puts it in place.
base::Result<void> finishWav(WavWriter& writer);

}  // namespace audio
