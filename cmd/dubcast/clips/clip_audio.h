// The cache's clips are 16-bit mono WAV files at 44100 samples per second,
// whatever a voice delivers: raw PCM at any rate or MP3 is converted (and
// resampled with libsamplerate) on the way in, a block at a time, so that
// no answer is ever held whole. A clip is written under a temporary name and
// renamed into place only when complete. Errors name the segment k (counted
// from 1) as the cache reports them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "internal/base/core/duration.h"
#include "internal/base/core/error.h"
#include "internal/base/platform/file.h"

namespace dubcast {

inline constexpr int kClipSampleRate = 44100;

// raw: signed 16-bit little-endian samples at sampleRate. Errors: "failed to
// convert raw PCM to PCMAudio for segment %d: raw PCM data length is not
// even", "failed to resample audio for segment %d: %v", "failed to save
// audio segment %d: %v".
base::Result<void> savePCMClip(std::string_view raw, int sampleRate, const std::string& path,
                               size_t k);

// savePCMClip for the raw samples in the open file, read from its start.
base::Result<void> savePCMFileClip(base::File& file, int sampleRate, const std::string& path,
                                   size_t k);

// The MP3 audio in the open file, its channels mixed, lasting no longer than
// longest. Errors: "failed to decode MP3 audio for segment %d: %v", then as
// savePCMClip.
base::Result<void> saveMP3Clip(base::File& file, base::Duration longest, const std::string& path,
                               size_t k);

}  // namespace dubcast
