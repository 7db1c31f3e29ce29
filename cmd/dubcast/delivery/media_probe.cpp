/*
 * Runs ffprobe on a media file and reads its key=value lines into a MediaInfo. probeMedia builds
 * the arguments and parseProbeOutput reads the text, apart from each other so that the parsing can
 * be tested without ffprobe. The two belong together: the parser relies on the entries and the
 * output format that the arguments ask for.
 */
#include "cmd/dubcast/delivery/media_probe.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string_view>
#include <vector>

#include "internal/base/core/media_input.h"
#include "internal/base/platform/file.h"

namespace dubcast {
namespace {

std::optional<base::Duration> parseSeconds(std::string_view text) {
  double seconds = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // The whole text must be a number, so "N/A" and "12.5s" give no duration. from_chars also reads
  // "inf" and "nan", which isfinite turns away. The upper bound keeps the result within int64_t:
  // 1e9 seconds are 1e18 nanoseconds.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) ||
      seconds < 0 || seconds > 1e9) {
    return std::nullopt;
  }
  return base::Duration(static_cast<int64_t>(std::llround(seconds * 1e9)));
}

}  // namespace

MediaInfo parseProbeOutput(const std::string& output) {
  MediaInfo info;
  std::string_view rest = output;
  std::string_view codec;
  while (!rest.empty()) {
    const size_t newline = rest.find('\n');
    std::string_view line = rest.substr(0, newline);
    // A last line without a newline is still read: substr took all that was left, and rest becomes
    // empty to end the loop.
    rest = newline == std::string_view::npos ? std::string_view{} : rest.substr(newline + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    if (key == "codec_name") {
      // ffprobe prints a stream's codec_name before its codec_type, so the name is held until the
      // type tells whether it is wanted.
      codec = value;
    } else if (key == "codec_type" && value == "video") {
      info.hasVideo = true;
    } else if (key == "codec_type" && value == "audio" && !info.hasAudio) {
      info.hasAudio = true;
      info.audioCodec = std::string(codec);
    } else if (key == "duration") {
      info.duration = parseSeconds(value);
    }
  }
  return info;
}

base::Result<MediaInfo> probeMedia(const FfmpegTools& tools, const std::string& path) {
  // Opened here first, so that a missing file is told in the kit's words.
  TRY_VOID(base::openFile(path, base::OpenMode::Read));
  // Duration is asked of the format only, so no stream's own duration can overwrite it.
  // noprint_wrappers leaves out the section lines around the entries.
  std::vector<std::string> args = {"-v",
                                   "error",
                                   "-show_entries",
                                   "stream=codec_name,codec_type:format=duration",
                                   "-of",
                                   "default=noprint_wrappers=1"};
  std::ranges::copy(base::mediaInputArguments(path), std::back_inserter(args));
  const std::string output = TRY(base::runMediaTool(tools.ffprobe, args));
  return parseProbeOutput(output);
}

}  // namespace dubcast
