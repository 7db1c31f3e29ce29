/*
 * Runs WAV files built in memory through readWavHeader and readWavFrames, and checks either the
 * exact error text or the format and the frame bytes. Both tests are tables of cases that go
 * through one helper, which writes the bytes to a scratch file, opens it, reads the header and
 * then joins the frames of repeated reads. The header call comes first, as it leaves the file at
 * the first data byte and gives the WavData that the frame calls count down.
 */
#include "internal/splitting/wav_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scratch.h"
#include "tests/support/test_wav.h"

namespace splitting {
namespace {

using kit::testing::chunk;
using kit::testing::extensibleTail;
using kit::testing::fmtBody;
using kit::testing::le;
using kit::testing::riff;

// When the header fails, it holds the error and frames stays empty, so a case looks at header
// before frames.
struct Read {
  base::Result<WavData> header;
  std::string frames;
};

// Reads a whole file: its header and then its frames.
Read readWav(const std::string& bytes) {
  // Declared before file and so destroyed after it: the file object is gone before the folder's
  // destructor runs.
  const kit::testing::ScratchDir dir;
  auto file = base::openFile(dir.write("in.wav", bytes), base::OpenMode::Read);
  if (!file) return {std::unexpected(file.error()), {}};
  Read read{readWavHeader(*file), {}};
  if (!read.header) return read;
  // Three frames make a valid buffer size, a multiple of the frame size, yet a small one: the 16
  // bytes of the 16-bit stereo case, 4 to a frame, do not fit in its 12 bytes and need more than
  // one call.
  std::vector<uint8_t> buffer(static_cast<size_t>(read.header->format.frameSize()) * 3);
  for (;;) {
    const auto got = readWavFrames(*file, *read.header, buffer);
    EXPECT_TRUE(got.has_value());
    // A failed read is reported above and must still end the loop, as there is no count to use.
    if (!got || *got == 0) break;
    read.frames.append(reinterpret_cast<const char*>(buffer.data()), *got);
  }
  return read;
}

// A frame is 2 bytes here, which is why "abc" as data comes back as "ab".
const std::string kFmt16Mono = chunk("fmt ", fmtBody(1, 8000, 16));

// Every rejection text is checked through the program; these are the
// finer points of the reader: a field cut short or missing altogether.
TEST(WavReader, TellsAFieldCutShortFromOneMissing) {
  // A complete size field, so the reader gets past it and the error is about the file type.
  const std::string riffSize = le(100, 4);
  const struct {
    const char* name;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"cut RIFF size", "RIFF\x10", "wav: missing RIFF file size: unexpected EOF"},
      {"no RIFF type", "RIFF" + riffSize, "wav: missing RIFF file type: EOF"},
      {"cut chunk type", riff("fm"), "wav: missing chunk type: unexpected EOF"},
      {"no extension", riff("fmt " + le(40, 4) + fmtBody(1, 8000, 16)),
       "wav: missing extended format chunk body: EOF"},
      {"cut extension", riff("fmt " + le(40, 4) + fmtBody(1, 8000, 16) + "abc"),
       "wav: missing extended format chunk body: unexpected EOF"},
      {"extension too short for a sub-format",
       riff(chunk("fmt ", fmtBody(1, 8000, 16, 0xFFFE) + le(0, 2)) + chunk("data", "")),
       "wav: unsupported sub format type - 00000000-0000-0000-0000000000000000"},
      {"no unknown chunk body", riff(kFmt16Mono + "LIST" + le(10, 4)),
       "wav: missing unknown chunk body: EOF"},
      {"12 bits", riff(chunk("fmt ", fmtBody(1, 8000, 12)) + chunk("data", "")),
       "wav: unsupported number of bits per sample, 8 or 16 or 24 are supported"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Read read = readWav(c.bytes);
    // Stops the case here, since error() may be read only when there is no value.
    ASSERT_FALSE(read.header.has_value());
    EXPECT_EQ(read.header.error().message, c.error);
  }
}

TEST(WavReader, ReadsTheFormatAndTheFramesOfTheDataChunk) {
  // Cut so that the cases get whole frames: two of 9 bytes from all 18, four of 4 bytes from the
  // first 16, two of 6 bytes from the first 12.
  const std::string frames6 = "abcdefghijklmnopqr";  // 18 bytes
  // A format is written as rate, channels, bytes per sample: {48000, 2, 3} is 24-bit stereo at 48
  // kHz.
  const struct {
    const char* name;
    std::string bytes;
    audio::AudioFormat format;
    std::string frames;
  } cases[] = {
      {"8-bit mono", kit::testing::wavFile(1, 11025, 8, "abc"), {11025, 1, 1}, "abc"},
      {"16-bit stereo",
       kit::testing::wavFile(2, 44100, 16, frames6.substr(0, 16)),
       {44100, 2, 2},
       frames6.substr(0, 16)},
      {"24-bit 3 channels", kit::testing::wavFile(3, 48000, 24, frames6), {48000, 3, 3}, frames6},
      {"extensible",
       riff(chunk("fmt ", fmtBody(2, 48000, 24, 0xFFFE) + extensibleTail(24)) +
            chunk("data", frames6.substr(0, 12))),
       {48000, 2, 3},
       frames6.substr(0, 12)},
      {"chunks of odd size skipped with their padding",
       riff(chunk("LIST", "odd") + kFmt16Mono + chunk("fact", "x") + chunk("data", "abcd")),
       {8000, 1, 2},
       "abcd"},
      {"odd-size format chunk padded",
       riff(chunk("fmt ", fmtBody(1, 8000, 16) + "x") + chunk("data", "abcd")),
       {8000, 1, 2},
       "abcd"},
      {"data declared longer than the file: the whole frames there are",
       riff(kFmt16Mono + "data" + le(0xFFFFFFFF, 4) + "abcde"),
       {8000, 1, 2},
       "abcd"},
      {"data shorter than the file: only the declared bytes",
       riff(kFmt16Mono + chunk("data", "ab") + chunk("LIST", "cd")),
       {8000, 1, 2},
       "ab"},
      {"a cut frame at the end is dropped",
       riff(kFmt16Mono + chunk("data", "abc")),
       {8000, 1, 2},
       "ab"},
      {"empty data", riff(kFmt16Mono + chunk("data", "")), {8000, 1, 2}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Read read = readWav(c.bytes);
    ASSERT_TRUE(read.header.has_value()) << read.header.error().message;
    EXPECT_EQ(read.header->format.Rate, c.format.Rate);
    EXPECT_EQ(read.header->format.Channels, c.format.Channels);
    EXPECT_EQ(read.header->format.BytesPerSample, c.format.BytesPerSample);
    EXPECT_EQ(read.frames, c.frames);
  }
}

}  // namespace
}  // namespace splitting
