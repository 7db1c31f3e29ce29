// Input in the formats that only ffmpeg reads (an .m4a or .flac recording,
// the sound of a video): ffmpeg, found on PATH, decodes it into 16-bit WAV
// on its standard output, which is read through the WAV reader as it comes,
// so that the frames are those of a WAV file of the same sound and no copy
// of the input is ever stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "internal/base/core/error.h"
#include "internal/base/media/media_tool.h"
#include "internal/splitting/wav_reader.h"

namespace splitting {

struct FfmpegDecoder {
  base::MediaTool tool;
  base::ProcessStream ffmpeg;
  WavData wav;
};

// Starts ffmpeg on path and reads the header of what it writes. Empty when
// ffmpeg is not on PATH. An input ffmpeg cannot decode fails with
// "ffmpeg: <exit status>: <the last lines ffmpeg said>".
base::Result<std::optional<FfmpegDecoder>> startFfmpegDecoder(const std::string& path);

// Reads whole frames into buffer, as readWavFrames does; at the end, 0
// once ffmpeg has ended well, and the error above when it has not.
base::Result<std::size_t> readFfmpegFrames(FfmpegDecoder& decoder, std::span<uint8_t> buffer);

}  // namespace splitting
