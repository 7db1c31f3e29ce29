// What a media file holds, as ffprobe tells it: whether it has a video and
// an audio stream, the first audio stream's codec, and its duration.
#pragma once

#include <optional>
#include <string>

#include "cmd/dubcast/delivery/ffmpeg_tool.h"
#include "internal/base/core/duration.h"
#include "internal/base/core/error.h"

namespace dubcast {

struct MediaInfo {
  bool hasVideo = false;
  bool hasAudio = false;
  std::string audioCodec;                  // of the first audio stream
  std::optional<base::Duration> duration;  // absent when the container does not say
};

// Reads ffprobe's "key=value" lines ("codec_name=h264", "codec_type=video",
// "duration=12.5"); unknown lines are skipped.
MediaInfo parseProbeOutput(const std::string& output);

// Errors: "open <path>: <reason>" for a file that cannot be read, else
// ffprobe's failure.
base::Result<MediaInfo> probeMedia(const FfmpegTools& tools, const std::string& path);

}  // namespace dubcast
