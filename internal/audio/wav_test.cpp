/*
 * Tests the WAV header in both directions: the bytes built by header() against literals, and
 * readHeader on small files written to a scratch directory. The reading tests build their input
 * with header() itself, so they rely on the byte-level test for the layout.
 */
#include "internal/audio/wav.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scratch.h"

namespace audio {
namespace {

std::string bytes(const std::array<char, kHeaderSize>& h) { return {h.data(), h.size()}; }

TEST(WavHeader, StatesTheFormatAndSizesAndMarksSizesBeyond32BitsUnknown) {
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes in the literal. The RIFF size 0x2c is 36 + 8, the byte rate
  // 0x2b110 is 44100 * 4 = 176400, and a frame takes 4 bytes.
  EXPECT_EQ(bytes(header(2, 44100, 16, 8)),
            "RIFF\x2c\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\x44\xac\0\0\x10\xb1\x02\0\x04\0\x10\0"
            "data\x08\0\0\0"s);
  // The largest size that fits, and one byte more.
  EXPECT_EQ(bytes(header(1, 8000, 8, kUnknownSize - 36)).substr(4, 4), "\xff\xff\xff\xff");
  // 0xFFFFFFFF - 36 is 0xFFFFFFDB: the data size is still stated exactly while the RIFF size, 36
  // more, just reaches the largest value.
  EXPECT_EQ(bytes(header(1, 8000, 8, kUnknownSize - 36)).substr(40, 4), "\xdb\xff\xff\xff");
  const std::string big = bytes(header(3, 48000, 24, uint64_t{1} << 33));
  EXPECT_EQ(big.substr(4, 4), "\xff\xff\xff\xff");
  EXPECT_EQ(big.substr(40, 4), "\xff\xff\xff\xff");
}

TEST(WavHeader, ReadsBackWhatTheWriterWrote) {
  const kit::testing::ScratchDir dir;
  auto file = base::openFile(dir.write("a.wav", bytes(header(2, 48000, 24, 12)) + "0123456789ab"),
                             base::OpenMode::Read);
  ASSERT_TRUE(file) << file.error().message;
  int checks = 0;
  const auto read = readHeader(*file, [&](const FormatChunk&) -> base::Result<void> {
    checks++;
    return {};
  });
  ASSERT_TRUE(read) << read.error().error.message;
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(read->format.type, kFormatPCM);
  EXPECT_EQ(read->format.channels, 2);
  EXPECT_EQ(read->format.rate, 48000u);
  EXPECT_EQ(read->format.bitsPerSample, 24);
  EXPECT_EQ(read->dataOffset, kHeaderSize);
  EXPECT_EQ(read->dataSize, 12u);
  // Reading on from the file's position shows that readHeader left it at the first frame.
  char first[2] = {};
  EXPECT_EQ(file->read(first, 2), 2u);
  EXPECT_EQ(std::string(first, 2), "01");
}

TEST(WavHeader, TellsARefusedFormatFromABrokenLayout) {
  const kit::testing::ScratchDir dir;
  const auto refuse = [](const FormatChunk&) -> base::Result<void> { return base::fail("no"); };
  auto good =
      base::openFile(dir.write("good.wav", bytes(header(1, 8000, 16, 0))), base::OpenMode::Read);
  ASSERT_TRUE(good);
  const auto refused = readHeader(*good, refuse);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().cause, HeaderError::Cause::RejectedFormat);
  EXPECT_EQ(refused.error().error.message, "no");

  // Thirty bytes hold the 12-byte RIFF header, the 8-byte chunk header and 10 of the 16 format
  // bytes. The refusing check would report another cause, so Layout shows that it is not called
  // for an incomplete chunk.
  auto cut = base::openFile(dir.write("cut.wav", bytes(header(1, 8000, 16, 0)).substr(0, 30)),
                            base::OpenMode::Read);
  ASSERT_TRUE(cut);
  const auto broken = readHeader(*cut, refuse);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().cause, HeaderError::Cause::Layout);
  EXPECT_EQ(broken.error().error.message, "wav: missing format chunk body");
}

}  // namespace
}  // namespace audio
