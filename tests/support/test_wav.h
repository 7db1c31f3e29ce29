// WAV files in the tests: built byte by byte, so that every field and chunk
// can be chosen, with frames of chosen loudness; and read back through the
// kit's own WAV reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "internal/audio/wav.h"

namespace kit::testing {

inline std::string le(uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; i++) out += static_cast<char>(value >> (8 * i) & 0xFF);
  return out;
}

inline std::string chunk(std::string_view id, std::string_view body) {
  std::string out = std::string(id) + le(body.size(), 4) + std::string(body);
  if (body.size() % 2 == 1) out += '\0';
  return out;
}

// The 16-byte body of a "fmt " chunk.
inline std::string fmtBody(int channels, int rate, int bits, int type = 1) {
  const int align = channels * bits / 8;
  return le(static_cast<uint64_t>(type), 2) + le(static_cast<uint64_t>(channels), 2) +
         le(static_cast<uint64_t>(rate), 4) + le(static_cast<uint64_t>(rate * align), 4) +
         le(static_cast<uint64_t>(align), 2) + le(static_cast<uint64_t>(bits), 2);
}

// The 24 extension bytes of an extensible format chunk whose sub-format
// identifier starts with subFormat (1 is integer PCM).
inline std::string extensibleTail(int bits, uint32_t subFormat = 1) {
  return le(22, 2) + le(static_cast<uint64_t>(bits), 2) + le(0, 4) + le(subFormat, 4) +
         std::string("\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 12);
}

// A whole file: RIFF header and the chunks as given.
inline std::string riff(std::string_view chunks) {
  return "RIFF" + le(4 + chunks.size(), 4) + "WAVE" + std::string(chunks);
}

// A plain PCM file holding data as its frames, laid out as the parts are:
// the 44-byte header, then the frames (no pad byte after odd-sized data).
inline std::string wavFile(int channels, int rate, int bits, std::string_view data) {
  const auto header = audio::header(channels, rate, bits, data.size());
  return std::string(header.data(), header.size()) + std::string(data);
}

// One sample of value v (an integer in the signed range of the width;
// 8-bit samples are stored offset by 128).
inline std::string sample(int bits, int32_t v) {
  if (bits == 8) return le(static_cast<uint64_t>(v + 128), 1);
  return le(static_cast<uint32_t>(v), bits / 8);
}

// A WAV file as the kit reads it: its format and the bytes of its frames
// (up to the data chunk's declared size, or the end of the file).
struct WavContent {
  audio::Header header;
  std::string frames;
};

// Reads the WAV file at path; a file that is none fails the test.
WavContent readWav(const std::string& path);

// The samples of a 16-bit WAV file at path, every channel's in turn.
std::vector<int16_t> pcm16Samples(const std::string& path);

}  // namespace kit::testing
