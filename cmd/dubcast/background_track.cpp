/*
 * Decodes the first audio stream of a media file with ffmpeg into a 16-bit mono WAV scratch file,
 * then hands its samples out as doubles. The track carries the file, its read position and the
 * count of samples read, so calls to readBackground continue from one another. A new pass over the
 * same track starts with rewindBackground.
 */
#include "cmd/dubcast/background_track.h"

#include <algorithm>

#include "cmd/dubcast/media_probe.h"
#include "internal/base/paths.h"

namespace dubcast {
namespace {

// Maps 16-bit samples to -1.0 up to just under 1.0: -32768 gives -1.0 and 16384 gives 0.5.
constexpr double kReadScale = 1.0 / 32768.0;
constexpr size_t kBlockSamples = size_t{1} << 16;

base::Result<BackgroundTrack> decode(const FfmpegTools& tools, const std::string& source,
                                     const std::string& folder, int64_t sampleRate) {
  const MediaInfo info = TRY(probeMedia(tools, source));
  if (!info.hasAudio) return base::fail("it has no audio stream");
  BackgroundTrack track{
      TRY(base::createNamedPendingFile(base::joinPath(folder, "background.wav"), 0600))};
  // The scratch file exists already, so ffmpeg needs -y to write over it; -nostdin keeps it from
  // reading the program's input.
  TRY(runMediaTool(tools.ffmpeg, {"-nostdin", "-hide_banner", "-v", "error", "-y", "-i",
                                  base::fileArgument(source), "-map", "0:a:0", "-vn", "-ac", "1",
                                  "-ar", std::to_string(sampleRate), "-c:a", "pcm_s16le", "-f",
                                  "wav", base::fileArgument(track.scratch.tempPath)}));
  track.file = TRY(openWav(track.scratch.tempPath));
  track.data = TRY(readWavHeader(track.file));
  // readBackground counts two bytes to a sample and one channel, so any other layout would be
  // misread.
  if (track.data.channels != 1 || track.data.bytesPerSample != 2 ||
      track.data.sampleRate != sampleRate) {
    return base::fail("ffmpeg did not decode it to 16-bit mono samples");
  }
  track.block.resize(kBlockSamples);
  return track;
}

}  // namespace

base::Result<BackgroundTrack> decodeBackground(const FfmpegTools& tools, const std::string& source,
                                               const std::string& folder, int64_t sampleRate) {
  auto track = decode(tools, source, folder, sampleRate);
  if (!track) return base::wrap("failed to read the background " + source, track.error());
  return track;
}

// The count and the file position must move together, since readBackground decides by the count
// when the data ends.
base::Result<void> rewindBackground(BackgroundTrack& track) {
  track.samplesRead = 0;
  return track.file.seek(track.data.offset);
}

base::Result<void> readBackground(BackgroundTrack& track, std::span<double> samples) {
  size_t filled = 0;
  while (filled < samples.size() && track.samplesRead < track.data.samples) {
    // The least of the room left, the block and the samples left: a span of 100000 is filled by
    // reads of 65536 and 34464.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(
        {samples.size() - filled, track.block.size(), track.data.samples - track.samplesRead}));
    const size_t got = TRY(track.file.read(track.block.data(), want * 2)) / 2;
    for (size_t i = 0; i < got; i++) samples[filled + i] = track.block[i] * kReadScale;
    filled += got;
    track.samplesRead += got;
    // Marking all as read ends this loop, which could otherwise spin on empty reads, and makes
    // later calls give silence.
    if (got < want) track.samplesRead = track.data.samples;  // ended sooner than it said
  }
  std::fill(samples.begin() + static_cast<std::ptrdiff_t>(filled), samples.end(), 0.0);
  return {};
}

}  // namespace dubcast
