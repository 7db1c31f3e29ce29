// The WAV input: a RIFF/WAVE file with integer PCM samples of 8, 16 or 24
// bits and any number of channels, read through the shared WAV reader. The
// frames are the data chunk's bytes, up to its declared size or the end of
// the file.
#pragma once

#include <cstdint>
#include <span>

#include "internal/audio/audio_format.h"
#include "internal/base/core/error.h"
#include "internal/base/platform/file.h"

namespace splitting {

struct WavData {
  audio::AudioFormat format;
  uint64_t remaining = 0;  // bytes of the data chunk not yet read
};

// Reads the header up to the first byte of the data chunk.
base::Result<WavData> readWavHeader(base::File& file);

// Reads whole frames of the data chunk into buffer (whose size is a multiple
// of the frame size) and returns the bytes read; 0 at the end of the data.
// A frame cut short by the end of the file is dropped.
base::Result<size_t> readWavFrames(base::File& file, WavData& data, std::span<uint8_t> buffer);

}  // namespace splitting
