/*
 * Reads integer-PCM WAV files into doubles, and streams 16-bit mono ones out through one reusable
 * block. Reading runs from the chunk headers, through a format check, to a loop that converts
 * block by block until the data or the file ends. Writing starts with createWav, which states the
 * final size in the header; the append functions then fill the free end of the block, which goes
 * to the file when it is full. finishWav must come last, as it writes the remainder and commits
 * the file. The header is not revisited, so the appended samples have to add up to the count given
 * to createWav.
 */
#include "internal/audio/wav_file.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "internal/base/platform/files.h"

namespace audio {
namespace {

// 2^-15 for each width: a 16-bit sample lands in [-1, 1), while the lowest 24-bit one, -8388608,
// becomes -256.
constexpr double kReadScale = 1.0 / 32768.0;
constexpr size_t kBlockBytes = 1 << 16;
// Samples the writer gathers before each write.
constexpr size_t kBlockSamples = size_t{1} << 19;
// A stated size is not trusted for more than this many samples up front.
constexpr uint64_t kReserveLimit = 1 << 22;

uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
// Sign-extended.
int32_t le24(const unsigned char* p) {
  // The sign bit is bit 23, so the value is moved to the top of the word and shifted back
  // arithmetically: ff ff ff gives 0x00ffffff, then 0xffffff00, then -1.
  const uint32_t v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
  return static_cast<int32_t>(v << 8) >> 8;
}
struct Format {
  int64_t sampleRate = 0;
  unsigned channels = 0;
  unsigned bytesPerSample = 0;
};

base::Result<Format> parseFormat(const audio::FormatChunk& chunk) {
  if (chunk.size < 16) return base::fail("format chunk too short");
  uint16_t tag = chunk.type;
  // The sub-format starts at byte 24 of the chunk, so 26 bytes are enough for its first two, which
  // are read as the tag. A shorter extensible chunk keeps 0xFFFE and is refused below.
  if (tag == audio::kFormatExtensible && chunk.size >= 26) tag = le16(chunk.subFormat.data());
  if (tag != audio::kFormatPCM) {
    return base::fail(fmt::format("unsupported WAV format {} (only integer PCM is read)", tag));
  }
  const uint16_t bits = chunk.bitsPerSample;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    return base::fail(fmt::format("unsupported WAV sample size of {} bits", bits));
  }
  return Format{chunk.rate, chunk.channels, bits / 8u};
}

// The integer value of one stored sample: 8-bit samples are unsigned, wider
// ones signed little-endian.
int32_t sampleValue(const unsigned char* p, unsigned bytes) {
  // The default case is four bytes, since parseFormat lets through widths of 1 to 4 only.
  switch (bytes) {
    case 1:
      return p[0];
    case 2:
      return static_cast<int16_t>(le16(p));
    case 3:
      return le24(p);
    default:
      return static_cast<int32_t>(le32(p));
  }
}

}  // namespace

base::Result<base::File> openWav(const std::string& path) {
  return base::openFile(path, base::OpenMode::Read);
}

base::Result<WavData> readWavHeader(base::File& file) {
  const auto header =
      audio::readHeader(file, [](const audio::FormatChunk& chunk) -> base::Result<void> {
        // Runs at each "fmt " chunk, so an unsupported one ends the reading even if a supported
        // one would follow.
        TRY_VOID(parseFormat(chunk));
        return {};
      });
  if (!header) {
    switch (header.error().cause) {
      case audio::HeaderError::Cause::RejectedFormat:
        return std::unexpected(header.error().error);
      case audio::HeaderError::Cause::ReadFailed:
        return std::unexpected(header.error().readError);
      case audio::HeaderError::Cause::Layout:
        return base::fail("PCM chunk not found");
    }
  }
  // Needs no error check: this chunk has already passed parseFormat inside readHeader, and the
  // result depends on the chunk alone.
  const Format format = *parseFormat(header->format);
  // A data chunk cut short by the end of the file holds the whole samples it has.
  uint64_t bytes = header->dataSize;
  if (file.isRegular()) {
    if (const auto size = file.size()) {
      // The inner min keeps the subtraction from wrapping when the offset lies past the end. With
      // 1044 bytes in the file, an offset of 44 and 4000 bytes stated, 1000 remain. If the size is
      // unknown, the stated one stands.
      bytes = std::min(bytes, *size - std::min(header->dataOffset, *size));
    }
  }
  return WavData{format.sampleRate,  format.channels,  format.bytesPerSample,
                 header->dataOffset, header->dataSize, bytes / format.bytesPerSample};
}

base::Result<int64_t> readWavSamples(base::File& file, std::vector<double>& samples) {
  const WavData data = TRY(readWavHeader(file));
  const unsigned width = data.bytesPerSample;
  samples.clear();
  samples.reserve(std::min<uint64_t>(data.samples, kReserveLimit));
  unsigned char block[kBlockBytes];
  uint64_t left = data.samples * width;
  while (left > 0) {
    // A whole number of samples, so that none straddles two blocks: at width 3, 65536 % 3 is 1,
    // which leaves 65535 bytes or 21845 samples.
    const size_t want =
        static_cast<size_t>(std::min<uint64_t>(left, sizeof block - sizeof block % width));
    const size_t got = TRY(file.read(block, want));
    const size_t first = samples.size();
    // The output pointer is taken after the resize, which may move the buffer. An incomplete
    // sample at the end of a short read is dropped by the division.
    samples.resize(first + got / width);
    double* out = samples.data() + first;
    if (width == 2) {  // the clips this tool writes: a loop the compiler can vectorise
      for (size_t at = 0; at + 2 <= got; at += 2)
        *out++ = static_cast<int16_t>(le16(block + at)) * kReadScale;
    } else {
      for (size_t at = 0; at + width <= got; at += width)
        *out++ = sampleValue(block + at, width) * kReadScale;
    }
    // A short read counts as the end of the file: the samples so far are kept and no error is
    // returned.
    if (got < want) break;
    left -= got;
  }
  return data.sampleRate;
}

namespace {

base::Result<base::PendingFile> openForWriting(const std::string& path, WavTarget target) {
  if (target == WavTarget::ThroughTemporary) return base::createOutputFile(path, 0666);
  base::PendingFile file;
  file.finalPath = path;
  file.file = TRY(base::openFile(path, base::OpenMode::Truncate));
  return file;
}

}  // namespace

base::Result<WavWriter> createWav(const std::string& path, int64_t sampleRate, uint64_t sampleCount,
                                  WavTarget target) {
  // The bound is 2147483629 samples. It keeps sampleCount * 2 + 36 below 0xFFFFFFFF, so the header
  // states real sizes instead of the unknown-length mark.
  if (sampleCount > kMaxWavSamples) {
    return base::fail(
        fmt::format("{} samples are more than a WAV file can hold (at most {} of 16 bits)",
                    sampleCount, kMaxWavSamples));
  }
  WavWriter writer{TRY(openForWriting(path, target)), {}};
  const auto header = audio::header(1, sampleRate, 16, sampleCount * 2);
  TRY_VOID(writer.file.file.write({header.data(), header.size()}));
  // From here on block.size() is the capacity and used the fill level; the appending loops need a
  // block that is not empty to make progress.
  writer.block.resize(kBlockSamples);
  return writer;
}

namespace {

base::Result<void> flushBlock(WavWriter& writer) {
  // WAV samples are little-endian, as the 16-bit integers of this platform.
  static_assert(std::endian::native == std::endian::little);
  const std::string_view bytes(reinterpret_cast<const char*>(writer.block.data()), writer.used * 2);
  // The view above has its length already, so used can be reset first. Samples of a failed write
  // are therefore not kept for another try.
  writer.used = 0;
  return writer.file.file.write(bytes);
}

// Room for n more samples (at most the block's free space) at the end of the block.
std::span<int16_t> reserveBlock(WavWriter& writer, uint64_t n) {
  const size_t room = writer.block.size() - writer.used;
  return {writer.block.data() + writer.used, static_cast<size_t>(std::min<uint64_t>(n, room))};
}

// Takes n samples already stored in the span from reserveBlock. Flushing as soon as the block is
// full means the next reserveBlock has room again, so the appending loops cannot stall on an empty
// span.
base::Result<void> commitBlock(WavWriter& writer, size_t n) {
  writer.used += n;
  if (writer.used == writer.block.size()) TRY_VOID(flushBlock(writer));
  return {};
}

}  // namespace

int16_t pcm16Sample(double x) {
  const double scaled = std::trunc(x * 32767.0);
  // Tested before the clamp, which would let NaN through to the conversion. Otherwise 0.5 gives
  // 16383, -1.0 gives -32767 and 1.5 is clamped to 32767.
  if (std::isnan(scaled)) return 0;
  return static_cast<int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

base::Result<void> appendSamples(WavWriter& writer, std::span<const double> samples,
                                 double divisor) {
  while (!samples.empty()) {
    const std::span<int16_t> out = reserveBlock(writer, samples.size());
    if (divisor == 1.0) {
      for (size_t i = 0; i < out.size(); i++) out[i] = pcm16Sample(samples[i]);
    } else {
      for (size_t i = 0; i < out.size(); i++) out[i] = pcm16Sample(samples[i] / divisor);
    }
    samples = samples.subspan(out.size());
    TRY_VOID(commitBlock(writer, out.size()));
  }
  return {};
}

base::Result<void> appendSilence(WavWriter& writer, uint64_t count) {
  while (count > 0) {
    const std::span<int16_t> out = reserveBlock(writer, count);
    // The zeros have to be stored, because a reused block still holds the samples of its last
    // flush.
    std::fill(out.begin(), out.end(), int16_t{0});
    count -= out.size();
    TRY_VOID(commitBlock(writer, out.size()));
  }
  return {};
}

base::Result<uint64_t> appendScaledSamples16(WavWriter& writer, base::File& file, uint64_t count) {
  uint64_t appended = 0;
  while (appended < count) {
    const std::span<int16_t> out = reserveBlock(writer, count - appended);
    // The samples are read straight into the free part of the block and scaled in place. An odd
    // last byte is dropped by the division.
    const size_t got = TRY(file.read(out.data(), out.size_bytes())) / 2;
    // Exact: v * 32767 fits 31 bits, and the division truncates toward zero as trunc() does.
    for (size_t i = 0; i < got; i++) out[i] = static_cast<int16_t>(int32_t{out[i]} * 32767 / 32768);
    appended += got;
    TRY_VOID(commitBlock(writer, got));
    // Checked after the commit, so that the samples of the short last read are kept and counted.
    if (got < out.size()) break;
  }
  return appended;
}

base::Result<void> finishWav(WavWriter& writer) {
  // Up to 524287 samples may still wait in the block. If writing them fails, the commit is not
  // reached.
  TRY_VOID(flushBlock(writer));
  return writer.file.commit();
}

}  // namespace audio
