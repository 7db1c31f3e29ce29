// MP3 audio from the speech service, decoded with libmpg123 into one
// channel of 16-bit samples at the stream's rate, a block at a time.
#pragma once

#include <functional>
#include <span>

#include "internal/base/core/duration.h"
#include "internal/base/core/error.h"
#include "internal/base/platform/file.h"

namespace audio {

// Receives each block of decoded samples (mono: the channels of a stereo
// stream mixed) with the stream's rate; its error ends the decoding.
using DecodedBlock = std::function<base::Result<void>(std::span<const short>, int sampleRate)>;

// Decodes the whole open file (read from its start; it stays the caller's)
// into block. Fails with "mp3: " and the reason when no frame is found, the
// decoder fails, the rate changes midway, or the audio lasts longer than
// longest.
base::Result<void> decodeMP3(base::File& file, base::Duration longest, const DecodedBlock& block);

}  // namespace audio
