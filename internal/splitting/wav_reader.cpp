/*
 * Turns a WAV header into a checked format and a count of data bytes, then gives out the data in
 * blocks. readWavHeader() has to come first, as readWavFrames() reads on from the file's position
 * and counts WavData::remaining down.
 */
#include "internal/splitting/wav_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "internal/audio/wav.h"

namespace splitting {
namespace {

using base::fail;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// An extensible format chunk is taken only with the integer-PCM sub-format,
// as soon as it is read.
base::Result<void> checkSubFormat(const audio::FormatChunk& chunk) {
  // Other types pass here and are left to checkFormat().
  if (chunk.type != audio::kFormatExtensible || chunk.subFormat == audio::kSubFormatPCM) return {};
  const auto& id = chunk.subFormat;
  std::string tail;
  // The id's first three fields are little-endian numbers; these last eight bytes are printed as
  // stored.
  for (size_t i = 8; i < 16; i++) tail += fmt::format("{:02x}", id[i]);
  return fail(fmt::format("wav: unsupported sub format type - {:08x}-{:04x}-{:04x}-{}",
                          le32(id.data()), le16(id.data() + 4), le16(id.data() + 6), tail));
}

base::Result<audio::AudioFormat> checkFormat(const audio::FormatChunk& chunk) {
  if (chunk.type != audio::kFormatPCM && chunk.type != audio::kFormatExtensible) {
    return fail(fmt::format("wav: unsupported format type - {}", static_cast<int16_t>(chunk.type)));
  }
  if (chunk.channels < 1) return fail("wav: invalid number of channels (less than 1)");
  if (chunk.bitsPerSample != 8 && chunk.bitsPerSample != 16 && chunk.bitsPerSample != 24) {
    return fail("wav: unsupported number of bits per sample, 8 or 16 or 24 are supported");
  }
  // Every time position is divided by the rate.
  if (chunk.rate == 0) return fail("wav: invalid sample rate (0)");
  return audio::AudioFormat{
      .Rate = chunk.rate,
      .Channels = chunk.channels,
      .BytesPerSample = chunk.bitsPerSample / 8,
  };
}

}  // namespace

base::Result<WavData> readWavHeader(base::File& file) {
  auto header = audio::readHeader(file, checkSubFormat);
  if (!header) return std::unexpected(header.error().error);
  return WavData{.format = TRY(checkFormat(header->format)), .remaining = header->dataSize};
}

base::Result<size_t> readWavFrames(base::File& file, WavData& data, std::span<uint8_t> buffer) {
  const size_t want = static_cast<size_t>(std::min<uint64_t>(data.remaining, buffer.size()));
  const size_t got = TRY(file.read(buffer.data(), want));
  // A short read is taken as the end, whatever size the header gave, so the next call asks for 0
  // bytes.
  data.remaining = got < want ? 0 : data.remaining - got;
  // Drops an incomplete last frame: 10 bytes of 4-byte frames give 8. The buffer must hold whole
  // frames, or bytes would be lost between blocks.
  return got - got % static_cast<size_t>(data.format.frameSize());
}

}  // namespace splitting
