/*
 * Checks the conversions between raw bytes, doubles and WAV files, and the trimming of quiet
 * endings. The expected files are put together byte by byte from small little-endian helpers, so
 * that the writer is compared with the layout itself and not with the reader. The reader in turn
 * gets files the writer never makes: other widths, stereo, extra chunks and broken layouts. Error
 * texts are compared whole, paths included.
 */
#include "internal/audio/pcm_audio.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "tests/support/scratch.h"
#include "tests/support/test_wav.h"

namespace audio {
namespace {

using kit::testing::ScratchDir;

// Appending value by value keeps zero bytes, at which a plain string literal would end.
std::string bytes(std::initializer_list<unsigned> values) {
  std::string s;
  for (unsigned v : values) s += static_cast<char>(v);
  return s;
}

// Going through unsigned gives the two's complement bytes of a negative value: -2 becomes FE FF.
std::string le16(int v) { return bytes({unsigned(v) & 0xFF, (unsigned(v) >> 8) & 0xFF}); }
std::string le32(uint32_t v) { return le16(int(v & 0xFFFF)) + le16(int(v >> 16)); }

// A WAV file of any layout, for the reader.
std::string wavFile(int channels, int bits, uint32_t rate, const std::string& data,
                    const std::string& extraChunk = "") {
  // Whole-number division: 16-bit stereo gives 4, and the 12-bit mono case gives 1.
  const int blockAlign = channels * bits / 8;
  std::string fmt = le16(1) + le16(channels) + le32(rate) + le32(rate * blockAlign) +
                    le16(blockAlign) + le16(bits);
  // extraChunk goes between the format and the data, where a reader has to step over it to reach
  // the samples.
  std::string body =
      "WAVEfmt " + le32(16) + fmt + extraChunk + "data" + le32(uint32_t(data.size())) + data;
  // The RIFF size counts from "WAVE" on, without the 8 bytes of the marker and the size itself.
  return "RIFF" + le32(uint32_t(body.size())) + body;
}

TEST(RawPCM, ConvertsLittleEndianSamplesAtScaleTwoToTheMinus15) {
  // The pairs are the lowest value -32768, the highest 32767, one step and zero. The highest stays
  // just below 1.0, since the divisor is 32768.
  const auto pcm = rawPCMToPCMAudio(bytes({0x00, 0x80, 0xFF, 0x7F, 0x01, 0x00, 0, 0}), 44100);
  ASSERT_TRUE(pcm.has_value());
  EXPECT_EQ(pcm->SampleRate, 44100);
  EXPECT_EQ(pcm->Data, (std::vector<double>{-1.0, 0.999969482421875, 0.000030517578125, 0.0}));
}

TEST(RawPCM, OddLengthFailsAndEmptyIsSilence) {
  const auto odd = rawPCMToPCMAudio(bytes({1, 2, 3}), 44100);
  ASSERT_FALSE(odd.has_value());
  EXPECT_EQ(odd.error().message, "raw PCM data length is not even");
  // Zero bytes are an even length, so an empty input succeeds and still carries its rate.
  const auto empty = rawPCMToPCMAudio("", 22050);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->Data.empty());
  EXPECT_EQ(empty->SampleRate, 22050);
}

TEST(SaveToWAV, WritesTheExactHeaderAndTruncatedSamples) {
  ScratchDir dir;
  const std::string path = dir.file("out.wav");
  ASSERT_TRUE(saveToWAV({{1.0, -1.0, 0.5, -0.5, 0.0}, 44100}, path).has_value());
  // Five samples take 10 bytes, and 36 header bytes follow the RIFF size field. 0.5 * 32767 is
  // 16383.5, which is cut to 16383; -0.5 gives -16383, so the cut goes toward zero on both sides.
  const std::string expected = "RIFF" + le32(36 + 10) + "WAVEfmt " + le32(16) + le16(1) + le16(1) +
                               le32(44100) + le32(88200) + le16(2) + le16(16) + "data" + le32(10) +
                               le16(32767) + le16(-32767) + le16(16383) + le16(-16383) + le16(0);
  EXPECT_EQ(dir.read("out.wav"), expected);

  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask can be read only by setting another, so it is set to 0 and put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(SaveToWAV, EmptyAudioGivesAHeaderOnlyAndExistingFilesAreTruncated) {
  ScratchDir dir;
  // The old content is longer than a header, so bytes left over from it would show in the size.
  const std::string path = dir.write("out.wav", std::string(1000, 'x'));
  ASSERT_TRUE(saveToWAV({{}, 16000}, path).has_value());
  const std::string file = dir.read("out.wav");
  ASSERT_EQ(file.size(), 44u);
  // The fields are the RIFF size at 4, the rate at 24 and the data size at 40. With no samples the
  // RIFF size is the bare 36.
  EXPECT_EQ(file.substr(4, 4), le32(36));
  EXPECT_EQ(file.substr(24, 4), le32(16000));
  EXPECT_EQ(file.substr(40, 4), le32(0));
}

TEST(SaveToWAV, UncreatableFileFails) {
  ScratchDir dir;
  // The directory does not exist, so the file cannot be created.
  const auto saved = saveToWAV({{0.1}, 44100}, dir.file("missing/out.wav"));
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().message, "failed to create output file: open " +
                                       dir.file("missing/out.wav") + ": no such file or directory");
}

TEST(SaveToWAV, RawSamplesComeBackOneStepTowardZero) {
  ScratchDir dir;
  std::string raw;
  for (int s : {-32768, -2, -1, 0, 1, 2, 32767}) raw += le16(s);
  const auto pcm = rawPCMToPCMAudio(raw, 44100);
  ASSERT_TRUE(pcm.has_value());
  ASSERT_TRUE(saveToWAV(*pcm, dir.file("clip.wav")).has_value());
  std::string expected;
  // Reading divides by 32768, while writing multiplies by 32767 and truncates. So 2 becomes
  // 1.99994 and is stored as 1, 1 is stored as 0, and -32768 as -32767.
  for (int s : {-32767, -1, 0, 0, 0, 1, 32766}) expected += le16(s);
  EXPECT_EQ(kit::testing::readWav(dir.file("clip.wav")).frames, expected);

  const auto loaded = loadPCMAudio(dir.file("clip.wav"));
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->SampleRate, 44100);
  // Loading divides the stored integers by 32768 exactly, so the step is lost in the writing and
  // not a second time here.
  EXPECT_EQ(loaded->Data, (std::vector<double>{-32767 / 32768.0, -1 / 32768.0, 0, 0, 0, 1 / 32768.0,
                                               32766 / 32768.0}));
}

TEST(LoadPCMAudio, ReadsOtherLayoutsAsStoredIntegers) {
  ScratchDir dir;
  struct Case {
    const char* name;
    std::string file;
    std::vector<double> want;
    int64_t rate;
  };
  // Stored integers are divided by 32768 whatever their width, so 24-bit samples reach about 256
  // and the 8-bit value 128 does not become zero. The LIST chunk of 3 bytes carries a fourth as
  // padding. The file cut at 44 + 3 bytes holds one whole sample and half of the next, and only
  // the whole one is expected.
  const Case cases[] = {
      {"stereo keeps channels interleaved",
       wavFile(2, 16, 8000, le16(1) + le16(-2) + le16(3) + le16(-4)),
       {1 / 32768.0, -2 / 32768.0, 3 / 32768.0, -4 / 32768.0},
       8000},
      {"24-bit values exceed full scale",
       wavFile(1, 24, 44100, bytes({0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80})),
       {8388607 / 32768.0, -8388608 / 32768.0},
       44100},
      {"8-bit samples are unsigned",
       wavFile(1, 8, 11025, bytes({0, 128, 255})),
       {0, 128 / 32768.0, 255 / 32768.0},
       11025},
      {"32-bit",
       wavFile(1, 32, 48000, le32(0x80000000u) + le32(65536)),
       {-2147483648.0 / 32768.0, 2.0},
       48000},
      {"other chunks are skipped, odd sizes padded",
       wavFile(1, 16, 44100, le16(7), "LIST" + le32(3) + "abc" + std::string(1, '\0')),
       {7 / 32768.0},
       44100},
      {"a data chunk cut short keeps its whole samples",
       wavFile(1, 16, 44100, le16(5) + le16(6)).substr(0, 44 + 3),
       {5 / 32768.0},
       44100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pcm = loadPCMAudio(dir.write("in.wav", c.file));
    ASSERT_TRUE(pcm.has_value()) << pcm.error().message;
    EXPECT_EQ(pcm->Data, c.want);
    EXPECT_EQ(pcm->SampleRate, c.rate);
  }
}

TEST(LoadPCMAudio, FilesWithoutPCMDataFail) {
  ScratchDir dir;
  struct Case {
    const char* name;
    std::string content;
    std::string reason;
  };
  // Layout and sizes are consistent here and there are no samples, so only the format number 3 can
  // cause the failure.
  const std::string floatFormat = "RIFF" + le32(36) + "WAVEfmt " + le32(16) + le16(3) + le16(1) +
                                  le32(44100) + le32(176400) + le16(4) + le16(32) + "data" +
                                  le32(0);
  // The first five cases never reach a data chunk that follows a format, and share one text. The
  // last two have a complete layout and fail for the format they state, with a text that names the
  // value.
  const Case cases[] = {
      {"empty", "", "PCM chunk not found"},
      {"text", "hello, this is not audio\n", "PCM chunk not found"},
      {"mp3", bytes({0xFF, 0xFB, 0x90, 0x64}) + std::string(400, '\x55'), "PCM chunk not found"},
      {"header only", "RIFF" + le32(4) + "WAVE", "PCM chunk not found"},
      {"data before any format", "RIFF" + le32(14) + "WAVEdata" + le32(2) + le16(1),
       "PCM chunk not found"},
      {"float samples", floatFormat, "unsupported WAV format 3 (only integer PCM is read)"},
      {"12-bit samples", wavFile(1, 12, 44100, ""), "unsupported WAV sample size of 12 bits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write("bad.wav", c.content);
    const auto pcm = loadPCMAudio(path);
    ASSERT_FALSE(pcm.has_value());
    EXPECT_EQ(pcm.error().message, "failed to decode WAV file " + path + ": " + c.reason);
  }
  // A file that is not there fails at opening, so the other prefix is expected, with the path in
  // both parts.
  const auto missing = loadPCMAudio(dir.file("none.wav"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message, "failed to open audio file " + dir.file("none.wav") +
                                         ": open " + dir.file("none.wav") +
                                         ": no such file or directory");
}

TEST(TrimEndSilence, CutsOnlyRunsOfAHundredQuietSamples) {
  // One loud sample followed by the given number of zeros, to test both sides of the limit of 100.
  auto loudThen = [](size_t zeros) {
    std::vector<double> data{0.5};
    data.resize(1 + zeros, 0.0);
    return data;
  };
  struct Case {
    const char* name;
    std::vector<double> in;
    std::vector<double> want;
  };
  const Case cases[] = {
      {"99 zeros stay", loudThen(99), loudThen(99)},
      {"100 zeros go", loudThen(100), {0.5}},
      {"0.001 is silent",
       [] {
         // 149 samples lie exactly on the threshold after one loud sample, so the comparison has
         // to include equality.
         auto d = std::vector<double>(150, 0.001);
         d[0] = 0.2;
         return d;
       }(),
       {0.2}},
      {"-0.0011 is loud",
       [] {
         auto d = std::vector<double>(150, 0.0);
         // The last sample is just over the threshold and negative: its magnitude counts, and it
         // protects the 149 zeros before it.
         d[149] = -0.0011;
         return d;
       }(),
       [] {
         auto d = std::vector<double>(150, 0.0);
         d[149] = -0.0011;
         return d;
       }()},
      {"all quiet becomes empty", std::vector<double>(50, 0.0), {}},
      {"empty stays empty", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PCMAudio trimmed = trimEndSilence({c.in, 22050});
    EXPECT_EQ(trimmed.Data, c.want);
    EXPECT_EQ(trimmed.SampleRate, 22050);
  }
}

}  // namespace
}  // namespace audio
