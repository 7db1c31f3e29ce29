/*
 * Decides whether a WAV file is silent by testing its frames block by block and stopping at the
 * first block with a loud one. The sample width and channel count pick one instantiation of the
 * test up front, so the loop over the frames does not branch on the format.
 */
#include "internal/chopwave/silent_part.h"

#include <algorithm>
#include <span>
#include <vector>

#include "internal/chopwave/quiet.h"
#include "internal/chopwave/wav_reader.h"

namespace chopwave {
namespace {

template <int Bytes, bool TwoChannels>
bool allQuiet(std::span<const uint8_t> frames, size_t frameSize, const QuietTest& test) {
  for (size_t at = 0; at < frames.size(); at += frameSize) {
    if (!isQuiet<Bytes, TwoChannels>(frames.data() + at, test)) return false;
  }
  return true;
}

using QuietFrames = bool (*)(std::span<const uint8_t>, size_t, const QuietTest&);

template <int Bytes>
QuietFrames quietFramesOfWidth(int channels) {
  return channels == 1 ? allQuiet<Bytes, false> : allQuiet<Bytes, true>;
}

QuietFrames quietFramesFor(const AudioFormat& format) {
  switch (format.BytesPerSample) {
    case 1:
      return quietFramesOfWidth<1>(format.Channels);
    case 2:
      return quietFramesOfWidth<2>(format.Channels);
    // The header reader accepts just 8, 16 and 24 bits, so this is 24.
    default:
      return quietFramesOfWidth<3>(format.Channels);
  }
}

}  // namespace

base::Result<bool> isSilentPart(const std::string& path) {
  base::File file = TRY(base::openFile(path, base::OpenMode::Read));
  WavData wav = TRY(readWavHeader(file));
  const size_t frameSize = static_cast<size_t>(wav.format.frameSize());
  const QuietTest test = quietTest(wav.format);
  const QuietFrames quiet = quietFramesFor(wav.format);
  // A whole number of frames, so no block splits one: 6-byte frames give 10922 * 6 = 65532 bytes.
  // The minimum of 1 covers frames larger than 64 KiB.
  std::vector<uint8_t> buffer(std::max<size_t>(1, (size_t{1} << 16) / frameSize) * frameSize);
  for (;;) {
    const size_t got = TRY(readWavFrames(file, wav, buffer));
    // A file without frames also counts as silent.
    if (got == 0) return true;
    if (!quiet(std::span(buffer).first(got), frameSize, test)) return false;
  }
}

}  // namespace chopwave
