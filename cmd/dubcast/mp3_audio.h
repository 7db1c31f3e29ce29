// MP3 audio from the speech service, decoded with libmpg123 into one
// channel of 16-bit samples at the stream's rate.
#pragma once

#include <cstdint>
#include <vector>

#include "internal/base/core/error.h"
#include "internal/base/platform/file.h"

namespace dubcast {

struct DecodedAudio {
  std::vector<short> Samples;  // mono: the channels of a stereo stream mixed
  int SampleRate = 0;
};

// Decodes the whole open file (read from its start; it stays the
// caller's). Fails with "mp3: " and the reason when no frame is found, the
// decoder fails, the rate changes midway, or the audio would exceed one hour.
base::Result<DecodedAudio> decodeMP3(base::File& file);

}  // namespace dubcast
