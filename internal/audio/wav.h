// RIFF/WAVE files of integer PCM: the 44-byte header every WAV file of the
// kit is written with, and the reader of the chunks before the samples.
// Sizes above what 32 bits hold are written as 0xFFFFFFFF, the "unknown
// length" mark, and read as the end of the file.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "internal/base/core/error.h"
#include "internal/base/platform/file.h"

namespace audio {

inline constexpr std::size_t kHeaderSize = 44;
inline constexpr std::uint64_t kUnknownSize = 0xFFFFFFFF;
inline constexpr std::uint16_t kFormatPCM = 1;
inline constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// The header of a plain integer-PCM file holding dataBytes of frames.
std::array<char, kHeaderSize> header(int channels, std::int64_t rate, int bitsPerSample,
                                     std::uint64_t dataBytes);

// A "fmt " chunk as stored: its first 16 bytes, and for an extensible one
// the sub-format identifier (zeros where the chunk is too short to hold it).
struct FormatChunk {
  std::uint32_t size = 0;  // as declared
  std::uint16_t type = 0;
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint16_t bitsPerSample = 0;
  std::array<std::uint8_t, 16> subFormat{};
};

// The sub-format identifier of integer PCM, as it is stored.
inline constexpr std::array<std::uint8_t, 16> kSubFormatPCM = {
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};

struct Header {
  FormatChunk format;            // the last "fmt " chunk before the data
  std::uint64_t dataOffset = 0;  // of the first frame's first byte
  std::uint32_t dataSize = 0;    // as the data chunk declares it
};

// A failure to read the header: the text, and where it came from.
struct HeaderError {
  enum class Cause {
    Layout,          // the file is no RIFF/WAVE file or ends too soon
    RejectedFormat,  // the caller's format check refused it
    ReadFailed,      // the system could not read the file
  };
  base::Error error;
  Cause cause = Cause::Layout;
  base::Error readError;  // with ReadFailed: the system's error alone
};

// Called at each "fmt " chunk as it is read; its error ends the reading.
using FormatCheck = std::function<base::Result<void>(const FormatChunk&)>;

// Reads the chunks up to the first frame of the data chunk, skipping chunks
// other than "fmt " and "data", and leaves file there. Layout errors name
// the field and how the file ended ("wav: missing RIFF file size: EOF" when
// nothing was left, "...: unexpected EOF" when it ends inside the field;
// "wav: missing format chunk marker" for data before any format), or the
// system's read error ("read <path>: <cause>").
std::expected<Header, HeaderError> readHeader(base::File& file, const FormatCheck& check = {});

}  // namespace audio
