// The dubbed video: the video's own stream copied untouched, the dub as the
// first audio track (AAC at 48 kHz) and, when asked, the original audio as
// the second, made by ffmpeg into a temporary name beside the output and
// put in place only when it succeeded.
#pragma once

#include <string>

#include "cmd/dubcast/delivery/ffmpeg_tool.h"
#include "cmd/dubcast/delivery/output_target.h"
#include "internal/base/core/error.h"

namespace dubcast {

struct VideoMux {
  std::string video;
  std::string dubAudio;  // a file ffmpeg reads
  OutputTarget output;
  bool keepOriginal = false;
  std::string originalCodec;  // of the video's first audio stream
  std::string dubLanguage;    // ISO 639-2 codes; empty: not tagged
  std::string originalLanguage;
};

// The arguments ffmpeg is started with to write into `into`.
std::vector<std::string> muxArguments(const VideoMux& mux, const std::string& into);

// Error: "failed to make the video: ffmpeg: <run error>: <its last lines>";
// nothing is then left at the output's path.
base::Result<void> muxVideo(const FfmpegTools& tools, const VideoMux& mux);

}  // namespace dubcast
