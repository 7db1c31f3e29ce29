// The sound kept under the dub: any audio file, or a video's soundtrack,
// decoded once by ffmpeg through a pipe into a 16-bit mono WAV scratch file
// at the mix's rate and read from there in blocks while the mix streams.
// ffmpeg reads every format there is; a scratch file keeps memory flat
// however long the talk.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cmd/dubcast/delivery/ffmpeg_tool.h"
#include "internal/audio/wav_file.h"
#include "internal/base/core/error.h"
#include "internal/base/platform/file.h"
#include "internal/base/platform/files.h"

namespace dubcast {

struct BackgroundTrack {
  base::PendingFile scratch;  // never committed: removed with the track
  base::File file;
  audio::WavData data;
  uint64_t samplesRead = 0;
  std::vector<int16_t> block;
};

// Checks, before anything is made, that source is a media file with an
// audio stream. Errors: "failed to read the background <source>: <reason>",
// which says when it has no audio stream.
base::Result<void> checkBackground(const FfmpegTools& tools, const std::string& source);

// Decodes the first audio stream of source into a scratch file in folder,
// no more of it than the output's samples. Errors as checkBackground's.
base::Result<BackgroundTrack> decodeBackground(const FfmpegTools& tools, const std::string& source,
                                               const std::string& folder, int64_t sampleRate,
                                               int64_t samples);

// Back to the first sample, for another pass over the mix.
base::Result<void> rewindBackground(BackgroundTrack& track);

// The next samples (times 2^-15); silence once the track has ended.
base::Result<void> readBackground(BackgroundTrack& track, std::span<double> samples);

}  // namespace dubcast
