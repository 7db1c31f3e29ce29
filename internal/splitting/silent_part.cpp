/*
 * Finds the loudest frame of a WAV file in one pass, block by block. The header's format picks one
 * loudestSum instance, by sample width and by one or more channels, before the loop starts. The
 * running maximum stays an integer magnitude sum and becomes a fraction of full scale only at the
 * end.
 */
#include "internal/splitting/silent_part.h"

#include <algorithm>
#include <span>
#include <vector>

#include "internal/splitting/quiet.h"
#include "internal/splitting/wav_reader.h"

namespace splitting {
namespace {

// The largest magnitude sum of the frames, a frame within a step of zero
// in every sample counting as 0.
template <int Bytes, bool TwoChannels>
int32_t loudestSum(std::span<const uint8_t> frames, size_t frameSize) {
  int32_t loudest = 0;
  for (size_t at = 0; at < frames.size(); at += frameSize) {
    const int32_t first = sampleMagnitude<Bytes>(frames.data() + at);
    const int32_t second = TwoChannels ? sampleMagnitude<Bytes>(frames.data() + at + Bytes) : 0;
    // Each sample is tested, not the sum: 16-bit stereo 1 and -1 sum to 2 yet count as 0, while 2
    // and 0 count as 2.
    if (first > 1 || second > 1) loudest = std::max(loudest, first + second);
  }
  return loudest;
}

using LoudestSum = int32_t (*)(std::span<const uint8_t>, size_t);

template <int Bytes>
LoudestSum loudestSumOfWidth(int channels) {
  return channels == 1 ? loudestSum<Bytes, false> : loudestSum<Bytes, true>;
}

LoudestSum loudestSumFor(const audio::AudioFormat& format) {
  switch (format.BytesPerSample) {
    case 1:
      return loudestSumOfWidth<1>(format.Channels);
    case 2:
      return loudestSumOfWidth<2>(format.Channels);
    default:
      return loudestSumOfWidth<3>(format.Channels);
  }
}

}  // namespace

base::Result<double> partPeak(const std::string& path) {
  base::File file = TRY(base::openFile(path, base::OpenMode::Read));
  WavData wav = TRY(readWavHeader(file));
  const size_t frameSize = static_cast<size_t>(wav.format.frameSize());
  const LoudestSum loudestOf = loudestSumFor(wav.format);
  // A whole number of frames, since loudestSum steps by frameSize: 6-byte frames give 10922 of
  // them, 65532 bytes. A frame above 64 KiB still gets room for one.
  std::vector<uint8_t> buffer(std::max<size_t>(1, (size_t{1} << 16) / frameSize) * frameSize);
  int32_t loudest = 0;
  for (;;) {
    const size_t got = TRY(readWavFrames(file, wav, buffer));
    if (got == 0) break;
    loudest = std::max(loudest, loudestOf(std::span(buffer).first(got), frameSize));
  }
  return loudest / fullScale(wav.format) / wav.format.Channels;
}

}  // namespace splitting
