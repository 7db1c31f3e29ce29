/*
 * Builds the ffmpeg command that joins a video with its dub, and runs it into a pending file. The
 * argument list is made apart from the run, so it can be examined without starting ffmpeg. Only a
 * successful run reaches the commit that puts the file at the output's path.
 */
#include "cmd/dubcast/delivery/video_mux.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

#include "internal/base/core/media_input.h"
#include "internal/base/core/paths.h"
#include "internal/base/platform/files.h"

namespace dubcast {
namespace {

// The audio codecs an MP4 file takes as they are; others are made AAC.
// Matroska takes them all.
constexpr std::array<std::string_view, 7> kMp4AudioCodecs{"aac",  "mp3",  "ac3", "eac3",
                                                          "opus", "alac", "flac"};

bool copiesOriginal(const VideoMux& mux) {
  return mux.output.kind == OutputKind::Mkv ||
         std::ranges::find(kMp4AudioCodecs, mux.originalCodec) != kMp4AudioCodecs.end();
}

}  // namespace

std::vector<std::string> muxArguments(const VideoMux& mux, const std::string& into) {
  std::vector<std::string> args = {"-nostdin", "-hide_banner", "-v", "error", "-y"};
  // The order fixes ffmpeg's input numbers, which the maps below rely on: the video is 0 and the
  // dub is 1.
  for (const std::string& input : {mux.video, mux.dubAudio}) {
    std::ranges::copy(base::mediaInputArguments(input), std::back_inserter(args));
  }
  args.insert(args.end(), {"-map", "0:v", "-map", "1:a:0"});
  // Mapped after the dub, so the original becomes output track a:1, the number that the codec,
  // disposition and language options below use.
  if (mux.keepOriginal) args.insert(args.end(), {"-map", "0:a:0"});
  args.insert(args.end(),
              {"-c:v", "copy", "-c:a:0", "aac", "-ar:a:0", "48000", "-disposition:a:0", "default"});
  if (mux.keepOriginal) {
    // Disposition 0 clears the default flag the original may carry, leaving the dub as the default
    // audio track.
    args.insert(args.end(),
                {"-c:a:1", copiesOriginal(mux) ? "copy" : "aac", "-disposition:a:1", "0"});
  }
  if (!mux.dubLanguage.empty()) {
    args.insert(args.end(), {"-metadata:s:a:0", "language=" + mux.dubLanguage});
  }
  if (mux.keepOriginal && !mux.originalLanguage.empty()) {
    args.insert(args.end(), {"-metadata:s:a:1", "language=" + mux.originalLanguage});
  }
  args.insert(args.end(), {"-f", mux.output.kind == OutputKind::Mkv ? "matroska" : "mp4",
                           base::fileArgument(into)});
  return args;
}

base::Result<void> muxVideo(const FfmpegTools& tools, const VideoMux& mux) {
  // ffmpeg writes by name, and the name tells it nothing: the format is given.
  base::PendingFile output = TRY(base::createNamedPendingFile(mux.output.path, 0666));
  auto made = base::runMediaTool(tools.ffmpeg, muxArguments(mux, output.tempPath));
  if (!made) return base::wrap("failed to make the video", made.error());
  return output.commit();
}

}  // namespace dubcast
