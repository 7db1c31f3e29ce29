#include "internal/chopwave/wav_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace chopwave {
namespace {

using base::fail;

// A read of a fixed-size field. Its failure texts follow the convention the
// messages use: "EOF" when nothing was left, "unexpected EOF" when the file
// ends inside the field, else the system's error.
struct FieldReader {
  std::FILE* file;
  const std::string& path;

  base::Result<void> read(void* out, size_t size) const {
    const size_t got = std::fread(out, 1, size, file);
    if (got == size) return {};
    if (std::ferror(file)) return fail("read " + path + ": " + base::systemErrorText(errno));
    return fail(got == 0 ? "EOF" : "unexpected EOF");
  }

  // Skips size bytes without holding them.
  base::Result<void> skip(uint64_t size) const {
    std::array<char, 1 << 14> scratch;
    bool any = false;
    while (size > 0) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(size, scratch.size()));
      const size_t got = std::fread(scratch.data(), 1, want, file);
      if (got < want) {
        if (std::ferror(file)) return fail("read " + path + ": " + base::systemErrorText(errno));
        return fail(any || got > 0 ? "unexpected EOF" : "EOF");
      }
      any = true;
      size -= got;
    }
    return {};
  }
};

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

constexpr uint16_t kFormatPCM = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// The sub-format identifier of integer PCM in an extensible format chunk:
// 00000001-0000-0010-8000-00aa00389b71, as it is stored.
constexpr std::array<uint8_t, 16> kSubFormatPCM = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                   0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};

struct FormatChunk {
  uint16_t type = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint16_t bitsPerSample = 0;
};

// The sub-format sits 8 bytes into the extension (after its size, the valid
// bits and the channel mask); an extension too short to hold it reads as
// zeros and so is not integer PCM.
base::Result<void> checkSubFormat(std::span<const uint8_t> extension) {
  std::array<uint8_t, 16> id{};
  if (extension.size() > 8) {
    const auto stored = extension.subspan(8, std::min<size_t>(16, extension.size() - 8));
    std::copy(stored.begin(), stored.end(), id.begin());
  }
  if (id == kSubFormatPCM) return {};
  std::string tail;
  for (size_t i = 8; i < 16; i++) tail += fmt::format("{:02x}", id[i]);
  return fail(fmt::format("wav: unsupported sub format type - {:08x}-{:04x}-{:04x}-{}",
                          le32(id.data()), le16(id.data() + 4), le16(id.data() + 6), tail));
}

base::Result<FormatChunk> readFormatChunk(const FieldReader& in) {
  uint8_t size[4], type[2], body[14];
  if (!in.read(size, 4)) return fail("wav: missing format chunk size");
  if (!in.read(type, 2)) return fail("wav: missing format type");
  if (!in.read(body, 14)) return fail("wav: missing format chunk body");
  FormatChunk chunk{
      .type = le16(type),
      .channels = le16(body),
      .rate = le32(body + 2),
      .bitsPerSample = le16(body + 12),
  };
  const uint32_t chunkSize = le32(size);
  std::vector<uint8_t> extension;
  if (chunkSize > 16) {
    // Only an extensible format's first bytes matter; the rest is skipped.
    extension.resize(std::min<uint32_t>(chunkSize - 16, 64));
    if (auto r = in.read(extension.data(), extension.size()); !r) {
      return base::wrap("wav: missing extended format chunk body", r.error());
    }
    if (auto r = in.skip(chunkSize - 16 - extension.size()); !r) {
      return base::wrap("wav: missing extended format chunk body", r.error());
    }
    if (chunkSize % 2 == 1) (void)in.skip(1);  // a missing pad shows at the next read
  }
  if (chunk.type == kFormatExtensible) TRY_VOID(checkSubFormat(extension));
  return chunk;
}

base::Result<AudioFormat> checkFormat(const std::optional<FormatChunk>& chunk) {
  if (!chunk) return fail("wav: missing format chunk marker");
  if (chunk->type != kFormatPCM && chunk->type != kFormatExtensible) {
    return fail(
        fmt::format("wav: unsupported format type - {}", static_cast<int16_t>(chunk->type)));
  }
  if (chunk->channels < 1) return fail("wav: invalid number of channels (less than 1)");
  if (chunk->bitsPerSample != 8 && chunk->bitsPerSample != 16 && chunk->bitsPerSample != 24) {
    return fail("wav: unsupported number of bits per sample, 8 or 16 or 24 are supported");
  }
  // Every time position is divided by the rate.
  if (chunk->rate == 0) return fail("wav: invalid sample rate (0)");
  return AudioFormat{
      .Rate = chunk->rate,
      .Channels = chunk->channels,
      .BytesPerSample = chunk->bitsPerSample / 8,
  };
}

}  // namespace

base::Result<WavData> readWavHeader(std::FILE* file, const std::string& path) {
  const FieldReader in{file, path};
  uint8_t word[4];
  if (auto r = in.read(word, 4); !r) return base::wrap("wav", r.error());
  if (std::memcmp(word, "RIFF", 4) != 0) {
    return fail("wav: missing RIFF at the beginning > " +
                std::string(reinterpret_cast<const char*>(word), 4));
  }
  if (auto r = in.read(word, 4); !r) return base::wrap("wav: missing RIFF file size", r.error());
  if (auto r = in.read(word, 4); !r) return base::wrap("wav: missing RIFF file type", r.error());
  if (std::memcmp(word, "WAVE", 4) != 0) return fail("wav: unsupported file type");

  std::optional<FormatChunk> format;
  for (;;) {
    if (auto r = in.read(word, 4); !r) return base::wrap("wav: missing chunk type", r.error());
    if (std::memcmp(word, "fmt ", 4) == 0) {
      format = TRY(readFormatChunk(in));
    } else if (std::memcmp(word, "data", 4) == 0) {
      if (auto r = in.read(word, 4); !r)
        return base::wrap("wav: missing data chunk size", r.error());
      return WavData{.format = TRY(checkFormat(format)), .remaining = le32(word)};
    } else {
      if (auto r = in.read(word, 4); !r) {
        return base::wrap("wav: missing unknown chunk size", r.error());
      }
      const uint32_t size = le32(word);
      if (auto r = in.skip(size); !r)
        return base::wrap("wav: missing unknown chunk body", r.error());
      if (size % 2 == 1) (void)in.skip(1);  // a missing pad shows at the next read
    }
  }
}

base::Result<size_t> readWavFrames(std::FILE* file, WavData& data, std::span<uint8_t> buffer,
                                   const std::string& path) {
  const size_t want = static_cast<size_t>(std::min<uint64_t>(data.remaining, buffer.size()));
  const size_t got = std::fread(buffer.data(), 1, want, file);
  if (got < want && std::ferror(file)) {
    return fail("read " + path + ": " + base::systemErrorText(errno));
  }
  data.remaining = got < want ? 0 : data.remaining - got;
  return got - got % static_cast<size_t>(data.format.frameSize());
}

}  // namespace chopwave
