#include "internal/splitting/ffmpeg_reader.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

#include "internal/base/core/media_input.h"
#include "internal/base/media/media_tool.h"

namespace splitting {
namespace {

// ffmpeg's arguments: the input is a media file whatever its name, and the
// output 16-bit PCM in a WAV stream on standard output.
std::vector<std::string> decodeArguments(const std::string& path) {
  std::vector<std::string> args = {"-nostdin", "-hide_banner", "-loglevel", "error"};
  std::ranges::copy(base::mediaInputArguments(path), std::back_inserter(args));
  args.insert(args.end(), {"-vn", "-sn", "-dn", "-c:a", "pcm_s16le", "-f", "wav", "-"});
  return args;
}

// Waits for ffmpeg to end: its own account of a failure, if it failed.
std::optional<base::Error> ffmpegFailure(FfmpegDecoder& decoder) {
  auto finished = base::finishMediaTool(decoder.tool, decoder.ffmpeg);
  if (finished) return std::nullopt;
  return std::move(finished.error());
}

}  // namespace

base::Result<std::optional<FfmpegDecoder>> startFfmpegDecoder(const std::string& path) {
  auto tool = base::findMediaTool("ffmpeg");
  if (!tool) return std::nullopt;
  FfmpegDecoder decoder{.tool = std::move(*tool), .ffmpeg = {}, .wav = {}};
  decoder.ffmpeg = TRY(base::startMediaTool(decoder.tool, decodeArguments(path)));
  auto header = readWavHeader(decoder.ffmpeg.output);
  if (!header) return std::unexpected(ffmpegFailure(decoder).value_or(header.error()));
  decoder.wav = *header;
  // Writing into a pipe, ffmpeg cannot state the data's length: it runs to
  // the end of the output.
  decoder.wav.remaining = std::numeric_limits<uint64_t>::max();
  return decoder;
}

base::Result<std::size_t> readFfmpegFrames(FfmpegDecoder& decoder, std::span<uint8_t> buffer) {
  auto got = readWavFrames(decoder.ffmpeg.output, decoder.wav, buffer);
  if (!got) return std::unexpected(ffmpegFailure(decoder).value_or(got.error()));
  if (*got > 0) return got;
  if (auto failure = ffmpegFailure(decoder)) return std::unexpected(*failure);
  return 0;
}

}  // namespace splitting
