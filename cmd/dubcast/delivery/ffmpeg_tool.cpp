/*
 * Looks up ffmpeg, then ffprobe, and stops at the first one missing with an error that names it.
 */
#include "cmd/dubcast/delivery/ffmpeg_tool.h"

namespace dubcast {

base::Result<FfmpegTools> findFfmpegTools() {
  auto ffmpeg = base::findMediaTool("ffmpeg");
  if (!ffmpeg) return base::wrap("ffmpeg not found", ffmpeg.error());
  auto ffprobe = base::findMediaTool("ffprobe");
  if (!ffprobe) return base::wrap("ffprobe not found", ffprobe.error());
  return FfmpegTools{std::move(*ffmpeg), std::move(*ffprobe)};
}

}  // namespace dubcast
