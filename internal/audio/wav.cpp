/*
 * Builds WAV headers and reads them back up to the first byte of the samples. readHeader drives
 * the reading: readChunks walks the chunks through a FieldReader, which counts the bytes taken,
 * and readFormatChunk decodes the format on the way. The count becomes the data offset and also
 * the place to which the file is set back after reading ahead. The file must therefore stand at
 * its start when readHeader is called. Failures begin as layout errors, and readHeader marks those
 * that came from the system.
 */
#include "internal/audio/wav.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace audio {
namespace {

using base::fail;

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

// Writes the low bytes of value, lowest first; higher bits are dropped, so callers limit sizes
// beforehand.
void put(char* p, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; i++) p[i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// A read of a fixed-size field. Its failure texts: "EOF" when nothing was
// left, "unexpected EOF" when the file ends inside the field, else the
// system's error. In a regular file the fields come from one read ahead
// (a header costs one system call, not one per field), and finish() puts
// the file's position back at the first byte not taken.
struct FieldReader {
  base::File& file;
  bool readAhead = false;
  std::uint64_t offset = 0;  // of the next byte taken
  // Kept beside the returned error, because the callers turn that into text and readHeader must
  // still tell a failed read from a bad layout.
  std::optional<base::Error> readFailure;
  std::array<std::uint8_t, 512> ahead{};
  std::size_t aheadAt = 0;
  std::size_t aheadEnd = 0;

  base::Result<std::size_t> readSome(void* out, std::size_t size) {
    // Refills only when the buffer is used up. A request of 512 bytes or more goes straight to the
    // file, which stands at the right place because nothing read ahead is left.
    if (aheadAt == aheadEnd && readAhead && size < ahead.size()) {
      auto got = file.read(ahead.data(), ahead.size());
      if (!got) {
        readFailure = got.error();
        return got;
      }
      aheadAt = 0;
      aheadEnd = *got;
    }
    if (aheadAt < aheadEnd) {
      const std::size_t n = std::min(size, aheadEnd - aheadAt);
      std::memcpy(out, ahead.data() + aheadAt, n);
      aheadAt += n;
      return n;
    }
    auto got = file.read(out, size);
    if (!got) readFailure = got.error();
    return got;
  }

  base::Result<void> read(void* out, std::size_t size) {
    std::size_t got = 0;
    // readSome may give less than asked, for instance the last bytes of the buffer, so it is
    // called until the field is full or 0 marks the end of the file.
    while (got < size) {
      const std::size_t n = TRY(readSome(static_cast<char*>(out) + got, size - got));
      if (n == 0) break;
      got += n;
    }
    // Bytes of a field cut short count too, as they have been taken.
    offset += got;
    if (got == size) return {};
    return fail(got == 0 ? "EOF" : "unexpected EOF");
  }

  // Skips size bytes by reading them, so that a file cut short shows.
  base::Result<void> skip(std::uint64_t size) {
    std::array<char, 1 << 14> scratch;
    bool any = false;
    while (size > 0) {
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size, scratch.size()));
      const std::size_t got = TRY(readSome(scratch.data(), want));
      offset += got;
      // With 4 bytes left, a skip of 10 takes 4, then gets 0 and reports "unexpected EOF"; with
      // none left at the start it reports "EOF".
      if (got < want && got == 0) return fail(any ? "unexpected EOF" : "EOF");
      any = any || got > 0;
      size -= got;
    }
    return {};
  }

  // Leaves the file at the first byte not taken.
  base::Result<void> finish() {
    // With the buffer used up, the file already stands at offset and needs no seek, which also
    // spares input that cannot seek.
    if (aheadAt == aheadEnd) return {};
    // Drops the buffered bytes, so that a later read comes from the new position and not from the
    // buffer.
    aheadAt = aheadEnd;
    return file.seek(offset);
  }
};

// The cause is provisional: readHeader changes it to ReadFailed when a read had failed underneath.
std::unexpected<HeaderError> layoutError(std::string message) {
  return std::unexpected(HeaderError{{std::move(message)}, HeaderError::Cause::Layout});
}
std::unexpected<HeaderError> layoutError(std::string_view context, const base::Error& cause) {
  return layoutError(std::string(context) + ": " + cause.message);
}

// Expects the "fmt " marker to be taken already. In body the channels are at 0, the rate at 2 and
// the bits at 12; the byte rate and block size between them are not used.
std::expected<FormatChunk, HeaderError> readFormatChunk(FieldReader& in) {
  std::uint8_t size[4], type[2], body[14];
  if (!in.read(size, 4)) return layoutError("wav: missing format chunk size");
  if (!in.read(type, 2)) return layoutError("wav: missing format type");
  if (!in.read(body, 14)) return layoutError("wav: missing format chunk body");
  FormatChunk chunk{
      .size = le32(size),
      .type = le16(type),
      .channels = le16(body),
      .rate = le32(body + 2),
      .bitsPerSample = le16(body + 12),
      .subFormat = {},
  };
  if (chunk.size > 16) {
    // Only an extensible format's first bytes matter; the rest is skipped.
    // The sub-format sits 8 bytes into the extension (after its size, the
    // valid bits and the channel mask).
    std::array<std::uint8_t, 64> extension{};
    // A chunk of 40 bytes has 24 beyond the basic 16, all kept. One of 100 has 84: 64 are kept and
    // 20 skipped, so a large stated size never needs a large buffer.
    const std::size_t kept = std::min<std::uint32_t>(chunk.size - 16, extension.size());
    if (auto r = in.read(extension.data(), kept); !r) {
      return layoutError("wav: missing extended format chunk body", r.error());
    }
    if (auto r = in.skip(chunk.size - 16 - kept); !r) {
      return layoutError("wav: missing extended format chunk body", r.error());
    }
    if (chunk.size % 2 == 1) (void)in.skip(1);  // a missing pad shows at the next read
    if (chunk.type == kFormatExtensible) {
      std::copy_n(extension.begin() + 8, chunk.subFormat.size(), chunk.subFormat.begin());
    }
  }
  return chunk;
}

}  // namespace

std::array<char, kHeaderSize> header(int channels, std::int64_t rate, int bitsPerSample,
                                     std::uint64_t dataBytes) {
  // Bytes for one sample of every channel: 16-bit stereo gives 4.
  const auto frameSize =
      static_cast<std::uint64_t>(channels) * static_cast<unsigned>(bitsPerSample) / 8;
  std::array<char, kHeaderSize> h{};
  char* p = h.data();
  std::memcpy(p, "RIFF", 4);
  // The size covers the 36 header bytes after this field plus the data. Comparing with
  // kUnknownSize - 36 avoids adding first, where a huge dataBytes could wrap around.
  put(p + 4, dataBytes > kUnknownSize - 36 ? kUnknownSize : 36 + dataBytes, 4);
  std::memcpy(p + 8, "WAVEfmt ", 8);
  put(p + 16, 16, 4);
  put(p + 20, kFormatPCM, 2);
  put(p + 22, static_cast<std::uint64_t>(channels), 2);
  put(p + 24, static_cast<std::uint64_t>(rate), 4);
  put(p + 28, static_cast<std::uint64_t>(rate) * frameSize, 4);
  put(p + 32, frameSize, 2);
  put(p + 34, static_cast<std::uint64_t>(bitsPerSample), 2);
  std::memcpy(p + 36, "data", 4);
  put(p + 40, std::min(kUnknownSize, dataBytes), 4);
  return h;
}

namespace {

// Chunks may come in any order as long as a format precedes the data; a later format chunk
// replaces an earlier one. Each format is checked as soon as it is read, so a rejected one ends
// the reading before the data is looked for.
std::expected<Header, HeaderError> readChunks(FieldReader& in, const FormatCheck& check) {
  std::uint8_t word[4];
  if (auto r = in.read(word, 4); !r) return layoutError("wav", r.error());
  if (std::memcmp(word, "RIFF", 4) != 0) {
    return layoutError("wav: missing RIFF at the beginning > " +
                       std::string(reinterpret_cast<const char*>(word), 4));
  }
  if (auto r = in.read(word, 4); !r) return layoutError("wav: missing RIFF file size", r.error());
  if (auto r = in.read(word, 4); !r) return layoutError("wav: missing RIFF file type", r.error());
  if (std::memcmp(word, "WAVE", 4) != 0) return layoutError("wav: unsupported file type");

  std::optional<FormatChunk> format;
  for (;;) {
    if (auto r = in.read(word, 4); !r) return layoutError("wav: missing chunk type", r.error());
    if (std::memcmp(word, "fmt ", 4) == 0) {
      format = TRY(readFormatChunk(in));
      if (check) {
        if (auto r = check(*format); !r) {
          return std::unexpected(HeaderError{r.error(), HeaderError::Cause::RejectedFormat});
        }
      }
    } else if (std::memcmp(word, "data", 4) == 0) {
      if (auto r = in.read(word, 4); !r) {
        return layoutError("wav: missing data chunk size", r.error());
      }
      if (!format) return layoutError("wav: missing format chunk marker");
      // The size field was the last thing taken, so offset is now that of the first sample byte.
      // The size is passed on as stated, without comparing it with the file's length.
      return Header{.format = *format, .dataOffset = in.offset, .dataSize = le32(word)};
    } else {
      if (auto r = in.read(word, 4); !r) {
        return layoutError("wav: missing unknown chunk size", r.error());
      }
      const std::uint32_t size = le32(word);
      if (auto r = in.skip(size); !r)
        return layoutError("wav: missing unknown chunk body", r.error());
      // Chunks are padded to an even length, and the pad is not in the size: a chunk of 3 bytes
      // takes 4.
      if (size % 2 == 1) (void)in.skip(1);  // a missing pad shows at the next read
    }
  }
}

}  // namespace

std::expected<Header, HeaderError> readHeader(base::File& file, const FormatCheck& check) {
  // Only a regular file is read ahead, since finish has to seek back; other input, such as a pipe,
  // is read field by field.
  FieldReader in{file, file.isRegular()};
  auto header = readChunks(in, check);
  if (header) {
    if (auto placed = in.finish(); !placed) {
      // Recorded so that the block below reports the failed seek as a read failure too.
      in.readFailure = placed.error();
      header = layoutError(placed.error().message);
    }
  }
  // The message keeps its context, while the cause and the system's own error are filled in for
  // the caller.
  if (!header && in.readFailure) {
    header.error().cause = HeaderError::Cause::ReadFailed;
    header.error().readError = *in.readFailure;
  }
  return header;
}

}  // namespace audio
