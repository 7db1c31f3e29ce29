// ffmpeg and ffprobe, both of which a video or a background needs.
#pragma once

#include "internal/base/core/error.h"
#include "internal/base/media/media_tool.h"

namespace dubcast {

struct FfmpegTools {
  base::MediaTool ffmpeg;
  base::MediaTool ffprobe;
};

// Errors: "ffmpeg not found: <lookup error>", "ffprobe not found: ...".
base::Result<FfmpegTools> findFfmpegTools();

}  // namespace dubcast
