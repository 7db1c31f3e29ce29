/*
 * Checks, decodes and streams the sound under the dub. checkBackground probes the source, and
 * decodeBackground has ffmpeg write it as a WAV scratch file, which it opens for reading.
 * readBackground then hands it out block by block as doubles, and rewindBackground starts another
 * pass. The reading position is kept both in the file's offset and in samplesRead, which have to
 * move together.
 */
#include "cmd/dubcast/delivery/background_track.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

#include "cmd/dubcast/delivery/media_probe.h"
#include "internal/base/core/media_input.h"
#include "internal/base/core/paths.h"

namespace dubcast {
namespace {

// Maps -32768 to -1.0 and 16384 to 0.5.
constexpr double kReadScale = 1.0 / 32768.0;
constexpr size_t kBlockSamples = size_t{1} << 16;

base::Result<void> checkAudio(const FfmpegTools& tools, const std::string& source) {
  const MediaInfo info = TRY(probeMedia(tools, source));
  if (!info.hasAudio) return base::fail("it has no audio stream");
  return {};
}

// The time of samples for ffmpeg's -t, rounded up to whole microseconds.
std::string secondsText(int64_t samples, int64_t sampleRate) {
  // Adding sampleRate - 1 rounds the division up, so the limit does not cut off the last sample: 1
  // sample at 44100 Hz lasts 22.7 microseconds and gives 0.000023. The rate must be above 0.
  const int64_t micros = (samples * 1'000'000 + sampleRate - 1) / sampleRate;
  return fmt::format("{}.{:06}", micros / 1'000'000, micros % 1'000'000);
}

base::Result<BackgroundTrack> decode(const FfmpegTools& tools, const std::string& source,
                                     const std::string& folder, int64_t sampleRate,
                                     int64_t samples) {
  // Without a name where the file system allows it, so that even a killed
  // run leaves nothing: ffmpeg writes through a pipe.
  BackgroundTrack track{
      TRY(base::createPendingFile(base::joinPath(folder, "background.wav"), 0600))};
  std::vector<std::string> args = {"-nostdin", "-hide_banner", "-v", "error"};
  std::ranges::copy(base::mediaInputArguments(source), std::back_inserter(args));
  // Takes the first audio stream, mixes it down to one channel and resamples it. The closing "-"
  // sends the WAV to standard output, which goes into the scratch file.
  args.insert(args.end(),
              {"-map", "0:a:0", "-vn", "-ac", "1", "-ar", std::to_string(sampleRate), "-t",
               secondsText(samples, sampleRate), "-c:a", "pcm_s16le", "-f", "wav", "-"});
  TRY_VOID(base::runMediaToolInto(tools.ffmpeg, args, track.scratch.file));
  track.file = TRY(audio::openWav(track.scratch.tempPath));
  track.data = TRY(audio::readWavHeader(track.file));
  // readBackground relies on this shape: it reads two bytes per sample straight into int16_t
  // values and does no resampling.
  if (track.data.channels != 1 || track.data.bytesPerSample != 2 ||
      track.data.sampleRate != sampleRate) {
    return base::fail("ffmpeg did not decode it to 16-bit mono samples");
  }
  track.block.resize(kBlockSamples);
  return track;
}

std::unexpected<base::Error> unreadable(const std::string& source, const base::Error& error) {
  return base::wrap("failed to read the background " + source, error);
}

}  // namespace

base::Result<void> checkBackground(const FfmpegTools& tools, const std::string& source) {
  auto checked = checkAudio(tools, source);
  if (!checked) return unreadable(source, checked.error());
  return {};
}

base::Result<BackgroundTrack> decodeBackground(const FfmpegTools& tools, const std::string& source,
                                               const std::string& folder, int64_t sampleRate,
                                               int64_t samples) {
  auto track = decode(tools, source, folder, sampleRate, samples);
  if (!track) return unreadable(source, track.error());
  return track;
}

base::Result<void> rewindBackground(BackgroundTrack& track) {
  // Seeking alone would not do: after a full pass samplesRead equals the total, and readBackground
  // would give only silence.
  track.samplesRead = 0;
  return track.file.seek(track.data.offset);
}

base::Result<void> readBackground(BackgroundTrack& track, std::span<double> samples) {
  size_t filled = 0;
  while (filled < samples.size() && track.samplesRead < track.data.samples) {
    // Bounded by the room left, the block and the rest of the track: a request for 100000 samples
    // from a long track takes reads of 65536 and 34464.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(
        {samples.size() - filled, track.block.size(), track.data.samples - track.samplesRead}));
    const size_t got = TRY(track.file.read(track.block.data(), want * 2)) / 2;
    for (size_t i = 0; i < got; i++) samples[filled + i] = track.block[i] * kReadScale;
    filled += got;
    track.samplesRead += got;
    // A header written through a pipe cannot be corrected afterwards, so its count may be too
    // high. Marking the track as used up ends this loop and makes later calls give silence until a
    // rewind.
    if (got < want) track.samplesRead = track.data.samples;  // ended sooner than it said
  }
  // Overwrites whatever the caller's span held beyond the track's end, so no stale samples enter
  // the mix.
  std::fill(samples.begin() + static_cast<std::ptrdiff_t>(filled), samples.end(), 0.0);
  return {};
}

}  // namespace dubcast
