/*
 * Reads integer PCM WAV files into doubles and writes mono 16-bit ones through a fixed-size sample
 * block. For reading, openWav gives a descriptor, readWavHeader walks the chunks up to the first
 * sample byte, and readWavSamples runs that walk itself, converts the samples and closes the
 * descriptor. For writing, createWav puts out a complete header at once, the append functions fill
 * the block in WavWriter and flush it when full, and finishWav comes last to write the remainder
 * and commit. The header is not revisited, so the appended samples must add up to the count given
 * to createWav.
 */
#include "cmd/dubcast/wav_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "internal/base/files.h"

namespace dubcast {
namespace {

constexpr double kReadScale = 1.0 / 32768.0;
constexpr size_t kBlockBytes = 1 << 16;
// Samples the writer gathers before each write.
constexpr size_t kBlockSamples = size_t{1} << 19;
// A stated size is not trusted for more than this many samples up front.
constexpr uint64_t kReserveLimit = 1 << 22;

uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const unsigned char* p) {
  // Each byte is widened before its shift, since a byte of 128 or more shifted by 24 would not fit
  // a signed int.
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
// Sign-extended.
int32_t le24(const unsigned char* p) {
  const uint32_t v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
  // Moving bit 23 up to bit 31 lets the right shift copy the sign down: bytes 00 00 80 give
  // 0x800000, then 0x80000000, then -8388608.
  return static_cast<int32_t>(v << 8) >> 8;
}
void put16(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}

std::unexpected<base::Error> osError(std::string_view op, const std::string& path, int errnum) {
  return base::fail(fmt::format("{} {}: {}", op, path, base::systemErrorText(errnum)));
}

// Closes a file descriptor on every way out.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

// Keeps reading until size bytes are in or the file ends, because a single read may return fewer
// than asked. A result below size therefore means end of file, not an error, and callers test for
// it.
base::Result<size_t> readBytes(int fd, unsigned char* buf, size_t size, const std::string& path) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, buf + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return osError("read", path, errno);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

namespace {

// Chunk sizes are 32-bit, so every skip fits an off_t.
base::Result<void> skipBytes(int fd, uint64_t count, const std::string& path) {
  if (count > 0 && ::lseek(fd, static_cast<off_t>(count), SEEK_CUR) < 0) {
    return osError("seek", path, errno);
  }
  return {};
}

struct Format {
  int64_t sampleRate = 0;
  unsigned channels = 0;
  unsigned bytesPerSample = 0;
};

constexpr uint16_t kFormatPCM = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

base::Result<Format> parseFormat(const unsigned char* body, size_t size) {
  if (size < 16) return base::fail("format chunk too short");
  uint16_t tag = le16(body);
  // Both bytes of the code must have been read, hence 26. A shorter chunk keeps the extensible tag
  // and is refused below.
  if (tag == kFormatExtensible && size >= 26) tag = le16(body + 24);  // the sub-format's code
  if (tag != kFormatPCM) {
    return base::fail(fmt::format("unsupported WAV format {} (only integer PCM is read)", tag));
  }
  const uint16_t bits = le16(body + 14);
  // Only these sizes pass, so bytesPerSample is 1 to 4 and the later divisions by it cannot hit
  // zero.
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    return base::fail(fmt::format("unsupported WAV sample size of {} bits", bits));
  }
  return Format{le32(body + 4), le16(body + 2), bits / 8u};
}

// The integer value of one stored sample: 8-bit samples are unsigned, wider
// ones signed little-endian.
int32_t sampleValue(const unsigned char* p, unsigned bytes) {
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

base::Result<int> openWav(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return osError("open", path, errno);
  return fd;
}

// Leaves fd open, on failure too, and on success placed at the first sample byte. The sample count
// it reports runs over all channels together, not per channel.
base::Result<WavData> readWavHeader(int fd, const std::string& path) {
  const auto notFound = [] { return base::fail("PCM chunk not found"); };
  unsigned char header[12];
  if (TRY(readBytes(fd, header, sizeof header, path)) < sizeof header ||
      std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) {
    return notFound();
  }
  uint64_t offset = sizeof header;
  std::optional<Format> format;
  for (;;) {
    unsigned char chunk[8];
    if (TRY(readBytes(fd, chunk, sizeof chunk, path)) < sizeof chunk) return notFound();
    offset += sizeof chunk;
    const uint32_t size = le32(chunk + 4);
    // Chunks are padded to an even length that the stored size leaves out: 5 bytes take up 6. The
    // 64-bit sum keeps 0xFFFFFFFF + 1 from wrapping to 0.
    const uint64_t padded = uint64_t{size} + (size & 1);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      unsigned char body[40] = {};
      const size_t wanted = std::min<size_t>(size, sizeof body);
      const size_t got = TRY(readBytes(fd, body, wanted, path));
      format = TRY(parseFormat(body, got));
      // Only what body did not take is skipped: nothing for an 18-byte chunk, 10 bytes for one of
      // 50.
      TRY_VOID(skipBytes(fd, padded - got, path));
      offset += padded;
      continue;
    }
    // A data chunk met before any format cannot be interpreted, so it is passed over like an
    // unknown chunk.
    if (std::memcmp(chunk, "data", 4) == 0 && format) {
      // A data chunk cut short by the end of the file holds the whole samples it has.
      uint64_t bytes = size;
      struct stat st {};
      if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // With a stated size of 1000 in a 444-byte file whose data starts at 44, bytes becomes
        // 400, which is 200 samples of 16 bits. An offset past the end gives 0 instead of
        // wrapping.
        bytes = std::min(bytes, static_cast<uint64_t>(std::max<off_t>(st.st_size, 0)) -
                                    std::min(offset, static_cast<uint64_t>(st.st_size)));
      }
      return WavData{format->sampleRate,
                     format->channels,
                     format->bytesPerSample,
                     offset,
                     size,
                     bytes / format->bytesPerSample};
    }
    TRY_VOID(skipBytes(fd, padded, path));
    offset += padded;
  }
}

base::Result<int64_t> readWavSamples(int fd, const std::string& path,
                                     std::vector<double>& samples) {
  // Takes over fd: it is closed on every return, including a header that cannot be read.
  const Fd file{fd};
  const WavData data = TRY(readWavHeader(file.fd, path));
  const unsigned width = data.bytesPerSample;
  samples.clear();
  samples.reserve(std::min<uint64_t>(data.samples, kReserveLimit));
  unsigned char block[kBlockBytes];
  uint64_t left = data.samples * width;
  while (left > 0) {
    // Whole samples only, so that none straddles two blocks: at 3 bytes each, 65536 is cut to
    // 65535.
    const size_t want =
        static_cast<size_t>(std::min<uint64_t>(left, sizeof block - sizeof block % width));
    const size_t got = TRY(readBytes(file.fd, block, want, path));
    const size_t first = samples.size();
    samples.resize(first + got / width);
    double* out = samples.data() + first;
    if (width == 2) {  // the clips this tool writes: a loop the compiler can vectorise
      for (size_t at = 0; at + 2 <= got; at += 2)
        *out++ = static_cast<int16_t>(le16(block + at)) * kReadScale;
    } else {
      for (size_t at = 0; at + width <= got; at += width)
        *out++ = sampleValue(block + at, width) * kReadScale;
    }
    // The file ended early. The samples read so far are kept and the call still succeeds.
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
  // Truncation empties an existing file at once, so in this mode its old contents are gone even if
  // writing fails later.
  file.fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (file.fd < 0) return osError("open", path, errno);
  return file;
}

}  // namespace

base::Result<WavWriter> createWav(const std::string& path, int64_t sampleRate, uint64_t sampleCount,
                                  WavTarget target) {
  if (sampleCount > kMaxWavSamples) {
    return base::fail(
        fmt::format("{} samples are more than a WAV file can hold (at most {} of 16 bits)",
                    sampleCount, kMaxWavSamples));
  }
  WavWriter writer{TRY(openForWriting(path, target)), {}};
  // Two bytes per mono sample: 24000 samples give 48000 here and 48036 in the RIFF size, which
  // leaves out the first 8 bytes of the file.
  const auto dataSize = static_cast<uint32_t>(sampleCount * 2);
  const auto rate = static_cast<uint32_t>(sampleRate);
  unsigned char header[44];
  std::memcpy(header, "RIFF", 4);
  put32(header + 4, 36 + dataSize);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  put32(header + 16, 16);
  put16(header + 20, 1);  // integer PCM
  put16(header + 22, 1);  // mono
  put32(header + 24, rate);
  put32(header + 28, rate * 2);
  put16(header + 32, 2);
  put16(header + 34, 16);
  std::memcpy(header + 36, "data", 4);
  put32(header + 40, dataSize);
  TRY_VOID(
      base::writeAll(writer.file.fd, {reinterpret_cast<const char*>(header), sizeof header}, path));
  writer.block.resize(kBlockSamples);
  return writer;
}

namespace {

base::Result<void> flushBlock(WavWriter& writer) {
  // WAV samples are little-endian, as the 16-bit integers of this platform.
  static_assert(std::endian::native == std::endian::little);
  const std::string_view bytes(reinterpret_cast<const char*>(writer.block.data()), writer.used * 2);
  // The block counts as empty even if the write fails, so a later flush does not send these
  // samples again.
  writer.used = 0;
  return base::writeAll(writer.file.fd, bytes, writer.file.finalPath);
}

// Room for n more samples (at most the block's free space) at the end of the block.
std::span<int16_t> reserveBlock(WavWriter& writer, uint64_t n) {
  const size_t room = writer.block.size() - writer.used;
  return {writer.block.data() + writer.used, static_cast<size_t>(std::min<uint64_t>(n, room))};
}

base::Result<void> commitBlock(WavWriter& writer, size_t n) {
  writer.used += n;
  // Flushing as soon as the block is full leaves free space after each commit. The append loops
  // depend on it: with no room, reserveBlock would return an empty span and they would stop
  // advancing.
  if (writer.used == writer.block.size()) TRY_VOID(flushBlock(writer));
  return {};
}

// trunc(x * 32767); callers keep x within +-1, anything else is clamped
// rather than left to an undefined conversion.
int16_t toInt16(double x) {
  // 1.0 becomes 32767, -1.0 becomes -32767 and 0.5 becomes 16383.
  const double scaled = std::trunc(x * 32767.0);
  // std::clamp lets NaN through, and converting NaN to an integer is undefined, so it is caught
  // first.
  if (std::isnan(scaled)) return 0;
  return static_cast<int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

}  // namespace

base::Result<void> appendSamples(WavWriter& writer, std::span<const double> samples,
                                 double divisor) {
  while (!samples.empty()) {
    const std::span<int16_t> out = reserveBlock(writer, samples.size());
    if (divisor == 1.0) {
      for (size_t i = 0; i < out.size(); i++) out[i] = toInt16(samples[i]);
    } else {
      for (size_t i = 0; i < out.size(); i++) out[i] = toInt16(samples[i] / divisor);
    }
    samples = samples.subspan(out.size());
    TRY_VOID(commitBlock(writer, out.size()));
  }
  return {};
}

base::Result<void> appendSilence(WavWriter& writer, uint64_t count) {
  while (count > 0) {
    const std::span<int16_t> out = reserveBlock(writer, count);
    std::fill(out.begin(), out.end(), int16_t{0});
    count -= out.size();
    TRY_VOID(commitBlock(writer, out.size()));
  }
  return {};
}

// Reads 16-bit samples from fd's current position straight into the block's free space and scales
// them in place: 16384 becomes 16383 and -32768 becomes -32767. If the file ends first, the result
// is below count and an odd last byte is dropped.
base::Result<uint64_t> appendScaledSamples16(WavWriter& writer, int fd, uint64_t count,
                                             const std::string& path) {
  uint64_t appended = 0;
  while (appended < count) {
    const std::span<int16_t> out = reserveBlock(writer, count - appended);
    const size_t got =
        TRY(readBytes(fd, reinterpret_cast<unsigned char*>(out.data()), out.size_bytes(), path)) /
        2;
    // Exact: v * 32767 fits 31 bits, and the division truncates toward zero as trunc() does.
    for (size_t i = 0; i < got; i++) out[i] = static_cast<int16_t>(int32_t{out[i]} * 32767 / 32768);
    appended += got;
    TRY_VOID(commitBlock(writer, got));
    if (got < out.size()) break;
  }
  return appended;
}

base::Result<void> finishWav(WavWriter& writer) {
  TRY_VOID(flushBlock(writer));
  return writer.file.commit();
}

}  // namespace dubcast
