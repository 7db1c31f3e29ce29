// Runs the built chopwave as a user would, on WAV files built byte by byte
// and MP3 files made by ffmpeg.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "internal/base/platform/dir_listing.h"
#include "internal/base/platform/files.h"
#include "internal/base/platform/process.h"
#include "tests/support/run_tool.h"
#include "tests/support/scratch.h"
#include "tests/support/test_wav.h"

namespace {

using kit::testing::chunk;
using kit::testing::extensibleTail;
using kit::testing::fmtBody;
using kit::testing::le;
using kit::testing::readWav;
using kit::testing::riff;
using kit::testing::runTool;
using kit::testing::sample;
using kit::testing::ScratchDir;
using kit::testing::shownPath;
using kit::testing::wavFile;

// Compared byte for byte with the program's standard error, so a change to an option's name,
// order, default or spacing there must be made here too.
constexpr const char* kOptionList =
    "  -input string\n"
    "    \taudio file to split\n"
    "  -max duration\n"
    "    \tmaximum segment length (default 5m0s)\n"
    "  -out string\n"
    "    \tdirectory for segments\n"
    "  -quiet\n"
    "    \tshow no progress bar\n"
    "  -tolerance duration\n"
    "    \ttolerance for length (without it, a fifth of -max)\n"
    "  -version\n"
    "    \tprint the version and exit\n";

// Where the command line is at fault, the error message stands on a line before all of this; a
// call for help prints this alone.
std::string usage() {
  return "Usage of " + kit::testing::invokedAs("chopwave") + ":\n" + kOptionList;
}

// Frames whose first two channels carry a and −a and whose other channels
// carry the most negative code, which must come through unchanged.
std::string frames(int channels, int bits, int64_t count, int32_t a) {
  // The bottom of the signed range for the width: -128 for 8 bits, -32768 for 16 and -8388608 for
  // 24.
  const int32_t lowest = -(1 << (bits - 1));
  std::string frame;
  // The first two channels sum to zero in each frame, so adding the channels up would cancel a
  // loud sound, while a third channel sits at full scale even in the stretches where a is 0.
  for (int c = 0; c < channels; c++) frame += sample(bits, c == 0 ? a : c == 1 ? -a : lowest);
  std::string out;
  out.reserve(static_cast<size_t>(count) * frame.size());
  for (int64_t i = 0; i < count; i++) out += frame;
  return out;
}

// 16-bit mono at 1000 frames per second: a pause needs 500 quiet frames.
std::string loud(int64_t count) { return frames(1, 16, count, 5000); }
std::string quiet(int64_t count) { return frames(1, 16, count, 0); }
// At this rate a frame is a millisecond long and 2 bytes wide, so the counts in the tests read as
// milliseconds: loud(2500) is 2.5 s of sound in 5000 bytes.
std::string monoWav(const std::string& data) { return wavFile(1, 1000, 16, data); }

std::string partName(const std::string& folder, int number) {
  // Padded with zeros to at least three digits: part 1 is part_001.wav.
  return fmt::format("{}/part_{:03}.wav", folder, number);
}

// The frames of parts 1 … count, joined.
std::string joinedFrames(const ScratchDir& dir, const std::string& folder, int count) {
  std::string all;
  // Goes by number from 1 and not by a folder listing, so the frames join in the order of the
  // parts, and leftovers with higher numbers do not count.
  for (int i = 1; i <= count; i++) all += readWav(dir.file(partName(folder, i))).frames;
  return all;
}

// A talk of 10-second stretches: 9 s of speech, then 1 s of pause.
std::string talk(int stretches) {
  std::string data;
  // talk(20) is 200 s long, quiet in frames 9000 to 9999, 19000 to 19999 and so on.
  for (int i = 0; i < stretches; i++) data += loud(9000) + quiet(1000);
  return data;
}

int lineCount(const std::string& text) {
  // Counts line ends, and the program's listing closes each part's line with one, so this is the
  // number of parts; an empty listing gives 0.
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(Chopwave, TwelveMinutesWithoutPausesGiveTwoSixMinutePartsInTheDefaultFolder) {
  ScratchDir dir;
  // 720,000 frames are 12 minutes. With the default -max of 5 minutes and a fifth of that as
  // tolerance, a part without a pause runs 6 minutes.
  const std::string data = loud(720'000);
  dir.write("talk.wav", monoWav(data));
  const auto run = runTool("chopwave", {"-input", "talk.wav"}, {.cwd = dir.path});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, shownPath("talk.wav_parts/part_001.wav\t0s - 6m0s\n"
                               "talk.wav_parts/part_002.wav\t6m0s - 12m0s\n"));
  // The offset is in bytes: 6 minutes are 360,000 frames of 2 bytes. Comparing whole files covers
  // the header as well as the frames.
  EXPECT_EQ(dir.read("talk.wav_parts/part_001.wav"), monoWav(data.substr(0, 720'000)));
  EXPECT_EQ(dir.read("talk.wav_parts/part_002.wav"), monoWav(data.substr(720'000)));
}

TEST(Chopwave, PartsHoldTheInputsFramesExactlyInEveryLayout) {
  // Sound, a pause and sound again at 1000 frames per second.
  const auto content = [](int channels, int bits) {
    // Loud levels that fit the sample width: 100 of at most 127 in 8 bits, 5,000,000 of at most
    // 8,388,607 in 24 bits.
    const int32_t level = bits == 8 ? 100 : bits == 16 ? 20000 : 5'000'000;
    // The second sound is one above the lowest code because frames() negates it for channel two:
    // in 16 bits -32767 becomes 32767, while -32768 would have no positive counterpart. The single
    // frame at the end makes the count odd, 3301 in all.
    return frames(channels, bits, 1200, level) + frames(channels, bits, 600, 0) +
           frames(channels, bits, 1500, -(1 << (bits - 1)) + 1) + frames(channels, bits, 1, 0);
  };
  // 3301 frames of 6 bytes. The case with cut data declares all of them but holds 2000 frames and
  // 4 bytes of the next, so the parts must hold exactly 12,000 bytes.
  const std::string stereo24 = content(2, 24);
  const std::string mono16 = content(1, 16);
  const struct {
    const char* name;
    std::string file;
    int channels, bits;
    std::string data;  // the frames the parts must hold
  } cases[] = {
      {"8-bit mono", wavFile(1, 1000, 8, content(1, 8)), 1, 8, content(1, 8)},
      {"16-bit stereo", wavFile(2, 1000, 16, content(2, 16)), 2, 16, content(2, 16)},
      {"24-bit, 3 channels", wavFile(3, 1000, 24, content(3, 24)), 3, 24, content(3, 24)},
      {"extensible format",
       riff(chunk("fmt ", fmtBody(2, 1000, 24, 0xFFFE) + extensibleTail(24)) +
            chunk("data", stereo24)),
       2, 24, stereo24},
      {"other chunks, one of odd size",
       riff(chunk("LIST", "INFOx") + chunk("fmt ", fmtBody(1, 1000, 16)) + chunk("fact", "abcd") +
            chunk("data", mono16) + chunk("id3 ", "tag")),
       1, 16, mono16},
      {"data cut short, in the middle of a frame",
       riff(chunk("fmt ", fmtBody(2, 1000, 24)) + "data" + le(stereo24.size(), 4) +
            stereo24.substr(0, 6 * 2000 + 4)),
       2, 24, stereo24.substr(0, size_t{6} * 2000)},
      {"4 GB of data declared in a small file",
       riff(chunk("fmt ", fmtBody(1, 1000, 16)) + "data" + le(0xFFFFFFFF, 4) +
            mono16.substr(0, 1000)),
       1, 16, mono16.substr(0, 1000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.write("in.wav", c.file);
    // Options are joined to their values with "=" here and given as separate arguments in other
    // tests, so both forms are covered.
    const auto run = runTool("chopwave", {"-input=in.wav", "-max=2s", "-tolerance=1s", "-out=p"},
                             {.cwd = dir.path});
    ASSERT_EQ(run.status, 0) << run.err;
    const int parts = lineCount(run.out);
    // Without a part the loop below would check nothing.
    ASSERT_GE(parts, 1);
    // Joined and not compared part by part: wherever the cuts fall, no frame may be lost, doubled
    // or changed.
    EXPECT_EQ(joinedFrames(dir, "p", parts), c.data);
    for (int i = 1; i <= parts; i++) {
      const std::string part = dir.read(partName("p", i));
      const std::string frames = readWav(dir.file(partName("p", i))).frames;
      // The expected header is built from the part's own frames, so its sizes must fit this part
      // and not the input. It is the plain form for the extensible input too, since wavFile gets
      // only channels, rate and width.
      EXPECT_EQ(part.substr(0, audio::kHeaderSize),
                wavFile(c.channels, 1000, c.bits, frames).substr(0, audio::kHeaderSize));
    }
  }
}

// The listings pin the cut rules to the millisecond. Quiet frames 300 to 799 are just long enough
// for a pause and give a cut at 549 ms, their middle rounded down; 499 quiet frames give none.
// Where no pause helps, a part runs for -max plus the tolerance: with 2 s and 1 s, from 549 ms to
// 3.549 s.
TEST(Chopwave, ListsThePartsAtTheEdgesOfTheCutRules) {
  // With -max alone, 1 minute gets 12 s of tolerance, hence parts of 1m12s. In the talk the first
  // cut is in the pause at 59 s, the last one within the minute, and not in the first one at 9 s.
  const struct {
    const char* name;
    std::string data;
    std::vector<std::string> options;
    std::string listing;
  } cases[] = {
      {"shorter than a pause",
       loud(100),
       {"-max=2s", "-tolerance=1s"},
       "p/part_001.wav\t0s - 100ms\n"},
      {"a pause of exactly 0.5 s",
       loud(300) + quiet(500) + loud(3000),
       {"-max=2s", "-tolerance=1s"},
       "p/part_001.wav\t0s - 549ms\np/part_002.wav\t549ms - 3.549s\np/part_003.wav\t3.549s - "
       "3.8s\n"},
      {"a quiet run a frame too short",
       loud(300) + quiet(499) + loud(3000),
       {"-max=2s", "-tolerance=1s"},
       "p/part_001.wav\t0s - 3s\np/part_002.wav\t3s - 3.799s\n"},
      {"tolerance 0: the part after a pause cut runs its own length",
       loud(300) + quiet(500) + loud(2000),
       {"-max=2s", "-tolerance=0"},
       "p/part_001.wav\t0s - 549ms\np/part_002.wav\t549ms - 2.549s\np/part_003.wav\t2.549s - "
       "2.8s\n"},
      {"-max alone: a fifth of it as tolerance",
       loud(150'000),
       {"-max", "1m"},
       "p/part_001.wav\t0s - 1m12s\np/part_002.wav\t1m12s - 2m24s\np/part_003.wav\t2m24s - "
       "2m30s\n"},
      {"a talk with a pause every 10 s, cut as the manual page shows: no slivers",
       talk(20),
       {"-max", "1m", "-tolerance", "0s"},
       "p/part_001.wav\t0s - 59.499s\np/part_002.wav\t59.499s - 1m49.499s\n"
       "p/part_003.wav\t1m49.499s - 2m39.499s\np/part_004.wav\t2m39.499s - 3m20s\n"},
      {"a pause cut inside a pause that goes on: its rest gives no other cut",
       loud(2500) + quiet(1200) + loud(4300),
       {"-max=4s", "-tolerance=2s"},
       "p/part_001.wav\t0s - 2.998s\np/part_002.wav\t2.998s - 8s\n"},
      {"no frames", "", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    // The upper-case extension must be taken like ".wav".
    dir.write("in.WAV", monoWav(c.data));
    std::vector<std::string> args = {"-input", "in.WAV", "-out", "p"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto run = runTool("chopwave", args, {.cwd = dir.path});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, shownPath(c.listing));
    // Holds for the case without frames too: a run that succeeds makes the folder even when it
    // lists no part.
    EXPECT_TRUE(base::pathExists(dir.file("p")));
  }
}

struct Tools {
  std::string ffmpeg, mpg123;
};

// Both programs are needed, one to make the input and one to decode it for comparison, so a single
// missing one gives nullopt and the test is skipped.
std::optional<Tools> mp3Tools() {
  auto ffmpeg = base::lookPath("ffmpeg");
  auto mpg123 = base::lookPath("mpg123");
  if (!ffmpeg || !mpg123) return std::nullopt;
  return Tools{*ffmpeg, *mpg123};
}

// An MP3 of 5 s of tone with 0.7 s of silence from 2 s on, tagged at both ends.
void makeMp3(const Tools& tools, const std::string& path, int channels, int rate) {
  const std::string tone = "if(between(t,2,2.7),0,0.5*sin(2*PI*440*t))";
  // aevalsrc takes one expression per channel with "|" between them, so stereo gets the same tone
  // twice.
  const std::string exprs = channels == 1 ? tone : tone + "|" + tone;
  const auto run = base::runProgram(
      tools.ffmpeg,
      {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
       fmt::format("aevalsrc=exprs='{}':s={}:d=5", exprs, rate), "-c:a", "libmp3lame", "-b:a",
       "128k", "-metadata", "title=Talk", "-id3v2_version", "3", "-write_id3v1", "1", path},
      base::ChildOutput::Capture);
  // FAIL returns from this function only, which is why callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE; without that a test would go on with no MP3.
  if (run.error) FAIL() << run.error->message << run.output;
}

// The frames mpg123 decodes, as 16-bit stereo.
std::string decodedFrames(const Tools& tools, const std::string& mp3, const std::string& wav) {
  const auto run = base::runProgram(tools.mpg123, {"-q", "--stereo", "-w", wav, mp3},
                                    base::ChildOutput::Capture);
  // EXPECT and not ASSERT, as the fatal kind cannot be used in a function that returns a value.
  EXPECT_FALSE(run.error) << run.output;
  return readWav(wav).frames;
}

TEST(Chopwave, SplitsMP3AsSixteenBitStereoAtTheStreamsRate) {
  const auto tools = mp3Tools();
  if (!tools) GTEST_SKIP() << "ffmpeg or mpg123 not on PATH";
  // The second input is mono at another rate and has a mixed-case extension; its parts must still
  // be stereo, at 22050 and not at 44100.
  for (const auto& [channels, rate, name] :
       {std::tuple{2, 44100, "talk.mp3"}, std::tuple{1, 22050, "talk.Mp3"}}) {
    SCOPED_TRACE(name);
    ScratchDir dir;
    ASSERT_NO_FATAL_FAILURE(makeMp3(*tools, dir.file(name), channels, rate));
    const auto run = runTool("chopwave", {"-input", name, "-max=3s", "-tolerance=1s", "-out=p"},
                             {.cwd = dir.path});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Cut in the middle of the silence.
    ASSERT_EQ(lineCount(run.out), 2) << run.out;
    // The first 21 characters reach up to the "2" of the end time, so the cut lies at two seconds
    // and some fraction, whatever the exact millisecond.
    EXPECT_EQ(run.out.substr(0, 21), shownPath("p/part_001.wav\t0s - 2"));
    const std::string joined = joinedFrames(dir, "p", 2);
    // An exact match with mpg123's output, so the decoded frames must agree in number as well as
    // in value.
    EXPECT_EQ(joined, decodedFrames(*tools, dir.file(name), dir.file("ref.wav")));
    // The 16 bytes from offset 20 are the body of the format chunk: PCM, 2 channels, the rate,
    // bytes per second, 4 bytes a frame and 16 bits. At 22050 the bytes per second are 88,200.
    EXPECT_EQ(dir.read("p/part_001.wav").substr(20, 16),
              le(1, 2) + le(2, 2) + le(rate, 4) + le(static_cast<uint64_t>(rate) * 4, 4) +
                  le(4, 2) + le(16, 2));
  }
}

TEST(Chopwave, ATruncatedMP3EndsWhereItsAudioEnds) {
  const auto tools = mp3Tools();
  if (!tools) GTEST_SKIP() << "ffmpeg or mpg123 not on PATH";
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(makeMp3(*tools, dir.file("whole.mp3"), 2, 44100));
  const std::string whole = dir.read("whole.mp3");
  // Nothing lines this cut up with an MPEG frame, so the last frame may be incomplete; the run
  // must still succeed without a warning.
  dir.write("cut.mp3", whole.substr(0, whole.size() / 2 + 77));
  const auto run = runTool("chopwave", {"-input=cut.mp3", "-out=p"}, {.cwd = dir.path});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  ASSERT_EQ(lineCount(run.out), 1);
  const std::string frames = joinedFrames(dir, "p", 1);
  // At 4 bytes a frame the bounds are 2 s and 3 s of audio, around the 2.5 s that half of a 5 s
  // file holds.
  EXPECT_GT(frames.size(), 4u * 44100 * 2);
  EXPECT_LT(frames.size(), 4u * 44100 * 3);
}

TEST(Chopwave, ADamagedStretchInAnMP3BecomesSilenceOfItsLength) {
  const auto tools = mp3Tools();
  if (!tools) GTEST_SKIP() << "ffmpeg or mpg123 not on PATH";
  ScratchDir dir;
  ASSERT_NO_FATAL_FAILURE(makeMp3(*tools, dir.file("whole.mp3"), 2, 44100));
  const std::string whole = decodedFrames(*tools, dir.file("whole.mp3"), dir.file("whole.wav"));
  // 3 KB (some 0.19 s) zeroed in the tone after the pause, about 3.75 s in.
  std::string bytes = dir.read("whole.mp3");
  // As many bytes go in as come out, so the file keeps its size and what follows the gap keeps its
  // place.
  bytes.replace(bytes.size() * 3 / 4, 3072, 3072, '\0');
  dir.write("damaged.mp3", bytes);

  const auto run = runTool("chopwave", {"-input=damaged.mp3", "-max=3s", "-tolerance=1s", "-out=p"},
                           {.cwd = dir.path});
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(lineCount(run.out), 2) << run.out;
  EXPECT_EQ(run.out.substr(0, 21), shownPath("p/part_001.wav\t0s - 2"));
  const std::string prefix = "Warning: Skipped damaged MP3 data in damaged.mp3 at ";
  // Must hold before the time is read: std::stod throws when no number stands at that place.
  ASSERT_EQ(run.err.substr(0, prefix.size()), prefix) << run.err;
  // The damage spans several MPEG frames, about 418 bytes each at this bit rate, yet it must be
  // reported as one stretch on one line.
  ASSERT_EQ(lineCount(run.err), 1) << run.err;
  // std::stod stops at the first character that is not part of the number, so whatever follows the
  // time does no harm.
  const double at = std::stod(run.err.substr(prefix.size()));
  EXPECT_GT(at, 3.5);
  EXPECT_LT(at, 4.0);
  EXPECT_TRUE(run.err.ends_with("ms of silence in its place\n")) << run.err;

  // Around the gap the audio is what the whole file holds at the same time
  // (after it, within the rounding of a decoder that lost its history): the
  // lost frames are silence of their length. At the end, up to a frame of
  // the encoder's padding may stay.
  const std::string frames = joinedFrames(dir, "p", 2);
  ASSERT_GE(frames.size(), whole.size());
  // 1152 is the number of samples per channel in an MPEG-1 Layer III frame, and each of them takes
  // 4 bytes in 16-bit stereo.
  EXPECT_LE(frames.size(), whole.size() + size_t{4} * 1152);
  const auto sampleAt = [](const std::string& pcm, size_t i) {
    // The low byte must become unsigned first, or its sign would spread over the high byte: bytes
    // 0xFF 0x00 are to give 255 and not -1.
    return static_cast<int16_t>(static_cast<uint8_t>(pcm[2 * i]) | pcm[2 * i + 1] << 8);
  };
  // Returns to when nothing differs, so comparing the result with to shows the place of the first
  // difference when the check fails.
  const auto firstDifference = [&](size_t from, size_t to, int tolerance) {
    for (size_t i = from; i < to; i++) {
      if (std::abs(sampleAt(frames, i) - sampleAt(whole, i)) > tolerance) return i;
    }
    return to;
  };
  // Counts the samples of both channels: one second is 88,200 of them.
  constexpr size_t kSamplesPerSecond = size_t{2} * 44100;
  // Written in tenths to stay in whole numbers: 35/10 is 3.5 s, before the damage, where the
  // samples must be equal. From 4.2 s on they may be 2 apart.
  EXPECT_EQ(firstDifference(0, 35 * kSamplesPerSecond / 10, 0), 35 * kSamplesPerSecond / 10);
  EXPECT_EQ(firstDifference(42 * kSamplesPerSecond / 10, whole.size() / 2, 2), whole.size() / 2);
}

TEST(Chopwave, ReportsUnreadableInputsAndListsNothing) {
  ScratchDir dir;
  // A fixed seed: the standard defines this generator's output, so the noise is the same on each
  // run and platform.
  std::mt19937 random(7);
  std::string noise(4096, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  const std::string fmt16 = chunk("fmt ", fmtBody(1, 8000, 16));
  const std::string riffSize = le(100, 4);
  // Each file breaks off or goes wrong at one point of the reader's path, from the marker to the
  // data size, and the error must name that point. The noise given as WAV starts with "RIFX"
  // because the message quotes those four bytes. The format type 0xFFFD shows as -3, which is
  // 65533 - 65536.
  const struct {
    const char* name;
    std::string file;
    std::string bytes;
    std::string error;
  } cases[] = {
      {"missing file", "gone.wav", "", "open gone.wav: no such file or directory"},
      {"unsupported extension", "talk.flac", monoWav(loud(10)), "unsupported audio format: .flac"},
      {"no extension", "talk", monoWav(loud(10)), "unsupported audio format: "},
      {"random bytes as MP3", "noise.mp3", noise, "mp3: no MPEG audio frame found"},
      {"empty MP3", "empty.mp3", "", "mp3: no MPEG audio frame found"},
      {"random bytes as WAV", "noise.wav", "RIFX" + noise,
       "wav: missing RIFF at the beginning > RIFX"},
      {"empty file", "a.wav", "", "wav: EOF"},
      {"cut inside the marker", "a.wav", "RI", "wav: unexpected EOF"},
      {"no RIFF size", "a.wav", "RIFF", "wav: missing RIFF file size: EOF"},
      {"no RIFF type", "a.wav", "RIFF" + riffSize + "WA",
       "wav: missing RIFF file type: unexpected EOF"},
      {"not WAVE", "a.wav", "RIFF" + riffSize + "AVI ", "wav: unsupported file type"},
      {"no chunk", "a.wav", riff(""), "wav: missing chunk type: EOF"},
      {"no format size", "a.wav", riff("fmt "), "wav: missing format chunk size"},
      {"no format type", "a.wav", riff("fmt " + le(16, 4)), "wav: missing format type"},
      {"cut format body", "a.wav", riff("fmt " + le(16, 4) + le(1, 2) + le(1, 2)),
       "wav: missing format chunk body"},
      {"zero-size format chunk", "a.wav", riff(chunk("fmt ", "") + chunk("data", "abcd")),
       "wav: missing format chunk body"},
      {"no extension body", "a.wav", riff("fmt " + le(40, 4) + fmtBody(1, 8000, 16)),
       "wav: missing extended format chunk body: EOF"},
      {"float sub-format", "a.wav",
       riff(chunk("fmt ", fmtBody(1, 8000, 32, 0xFFFE) + extensibleTail(32, 3)) +
            chunk("data", "")),
       "wav: unsupported sub format type - 00000003-0000-0010-800000aa00389b71"},
      {"no data size", "a.wav", riff(fmt16 + "data"), "wav: missing data chunk size: EOF"},
      {"no unknown chunk size", "a.wav", riff(fmt16 + "LIST"),
       "wav: missing unknown chunk size: EOF"},
      {"cut unknown chunk", "a.wav", riff(fmt16 + "LIST" + le(10, 4) + "abcd"),
       "wav: missing unknown chunk body: unexpected EOF"},
      {"4 GB unknown chunk in a small file", "a.wav",
       riff(fmt16 + "junk" + le(0xFFFFFFFF, 4) + std::string(1000, 'x')),
       "wav: missing unknown chunk body: unexpected EOF"},
      {"data before format", "a.wav", riff(chunk("data", "ab") + fmt16),
       "wav: missing format chunk marker"},
      {"float format", "a.wav", riff(chunk("fmt ", fmtBody(1, 8000, 32, 3)) + chunk("data", "")),
       "wav: unsupported format type - 3"},
      {"format type read as signed", "a.wav",
       riff(chunk("fmt ", fmtBody(1, 8000, 16, 0xFFFD)) + chunk("data", "")),
       "wav: unsupported format type - -3"},
      {"no channels", "a.wav", riff(chunk("fmt ", fmtBody(0, 8000, 16)) + chunk("data", "")),
       "wav: invalid number of channels (less than 1)"},
      {"32 bits", "a.wav", riff(chunk("fmt ", fmtBody(1, 8000, 32)) + chunk("data", "")),
       "wav: unsupported number of bits per sample, 8 or 16 or 24 are supported"},
      {"rate 0", "a.wav", riff(chunk("fmt ", fmtBody(1, 0, 16)) + chunk("data", "")),
       "wav: invalid sample rate (0)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One side must be a std::string, or the comparison would be between pointers and not between
    // texts.
    if (c.name != std::string("missing file")) dir.write(c.file, c.bytes);
    // Without ffmpeg on PATH, which would decode other formats.
    const auto run = runTool("chopwave", {"-input", c.file, "-out", "p"},
                             {.cwd = dir.path, .env = {{"PATH", dir.file("no-programs")}}});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "split failed: " + c.error + "\n");
    // The output folder must not be left behind either when the input turns out to be unreadable.
    EXPECT_FALSE(base::pathExists(dir.file("p")));
  }
}

// A run that writes no part takes away the folders it made, and only those.
TEST(Chopwave, AFailedRunLeavesNoFolderOfItsOwn) {
  ScratchDir dir;
  // A folder that was there before the run, which the last case puts its output below.
  ASSERT_TRUE(base::makeDirs(dir.file("kept")));
  // gone is the topmost folder the run would have to make: for new/deeper/p all three levels must
  // go, while for kept/p/ only p may.
  const struct {
    std::vector<std::string> args;
    std::string gone;
  } cases[] = {
      {{"-input", "gone.wav"}, "gone.wav_parts"},
      {{"-input", "gone.wav", "-out", "new/deeper/p"}, "new"},
      {{"-input", "gone.wav", "-out", "kept/p/"}, "kept/p"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gone);
    const auto run = runTool("chopwave", c.args, {.cwd = dir.path});
    EXPECT_EQ(run.status, 1);
    // Only the start is compared; the reason behind the colon is left open here.
    EXPECT_TRUE(run.err.starts_with("split failed: open gone.wav: ")) << run.err;
    EXPECT_FALSE(base::nameExists(dir.file(c.gone)));
  }
  EXPECT_EQ(base::pathKind(dir.file("kept")), base::PathKind::Folder);
}

TEST(Chopwave, CommandLineProblemsTouchNoFile) {
  // The status tells the kinds apart: 2 for a command line that cannot be parsed, 1 for a missing
  // or empty -input, 0 when help is asked for. All of them print the usage to standard error and
  // nothing to standard output.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"-input", "in.wav", "-length", "5m"},
       2,
       "flag provided but not defined: -length\n" + usage()},
      {{"-input", "in.wav", "-max", "300"},
       2,
       "invalid value \"300\" for flag -max: parse error\n" + usage()},
      {{"-input", "in.wav", "-tolerance"}, 2, "flag needs an argument: -tolerance\n" + usage()},
      {{"---input=in.wav"}, 2, "bad flag syntax: ---input=in.wav\n" + usage()},
      {{}, 1, usage()},
      {{"-input=", "-out", "p"}, 1, usage()},
      {{"-h"}, 0, usage()},
      {{"--help", "-input", "in.wav"}, 0, usage()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ScratchDir dir;
    // A good input, so a run that got past its command line would leave an output folder for the
    // checks below to find.
    dir.write("in.wav", monoWav(loud(10)));
    const auto run = runTool("chopwave", c.args, {.cwd = dir.path});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    EXPECT_FALSE(base::pathExists(dir.file("in.wav_parts")));
    EXPECT_FALSE(base::pathExists(dir.file("p")));
  }
}

TEST(Chopwave, RefusesLengthsThatCannotGiveSoundPartsBeforeOpeningTheInput) {
  // The messages show the value as the program writes it and not as it was typed: "1m" comes back
  // as "1m0s". The limits themselves are covered as well: a tolerance equal to -max is refused,
  // and so is 999 ms where 1 s is the least.
  const struct {
    std::vector<std::string> options;
    std::string message;
  } cases[] = {
      {{"-max", "30s", "-tolerance", "1m"},
       "invalid value \"1m0s\" for flag -tolerance: must be at least 0s and less than -max (30s)"},
      {{"-max=1m", "-tolerance=1m"},
       "invalid value \"1m0s\" for flag -tolerance: must be at least 0s and less than -max (1m0s)"},
      {{"-max=2s", "-tolerance=-1ms"},
       "invalid value \"-1ms\" for flag -tolerance: must be at least 0s and less than -max (2s)"},
      {{"-max=0"}, "invalid value \"0s\" for flag -max: must be at least 1s"},
      {{"--max", "-5s", "-tolerance=0s"},
       "invalid value \"-5s\" for flag -max: must be at least 1s"},
      // A part a frame long each: a file per frame.
      {{"-max", "1ns", "-tolerance", "0"},
       "invalid value \"1ns\" for flag -max: must be at least 1s"},
      {{"-max", "999ms"}, "invalid value \"999ms\" for flag -max: must be at least 1s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ScratchDir dir;
    // The input does not exist: the lengths are checked first.
    std::vector<std::string> args = {"-input", "talk.wav"};
    // The case's options go between -input and -out, so "-5s" after "--max" must be taken as its
    // value although it starts with a dash.
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"-out", "parts"});
    const auto run = runTool("chopwave", args, {.cwd = dir.path});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.message + "\n" + usage());
    EXPECT_FALSE(base::pathExists(dir.file("parts")));
  }
}

TEST(Chopwave, ArgumentsAfterTheOptionsAreIgnored) {
  ScratchDir dir;
  dir.write("in.wav", monoWav(loud(10)));
  // Everything behind "--" is no option: read as one, "-max=oops" would be a parse error with
  // status 2.
  const auto run = runTool("chopwave", {"-input=in.wav", "--", "-max=oops"}, {.cwd = dir.path});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, shownPath("in.wav_parts/part_001.wav\t0s - 10ms\n"));
}

TEST(Chopwave, AnOutputFolderThatCannotBeMade) {
  ScratchDir dir;
  dir.write("in.wav", monoWav(loud(10)));
  // A plain file where the path needs a folder, so file/p cannot be made.
  dir.write("file", "");
  const auto run = runTool("chopwave", {"-input=in.wav", "-out=file/p"}, {.cwd = dir.path});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  // This error has its own opening, without the "split failed: " that problems with the input or a
  // part carry.
  EXPECT_EQ(run.err, "failed to create output dir: mkdir file: not a directory\n");
}

TEST(Chopwave, AFailedPartKeepsTheEarlierOnesAndListsNothing) {
  ScratchDir dir;
  const std::string data = loud(2500);
  dir.write("in.wav", monoWav(data));
  // A folder under the second part's name makes opening that part fail once the first is done.
  ASSERT_TRUE(base::makeDirs(dir.file("p/part_002.wav")));
  const auto run = runTool("chopwave", {"-input=in.wav", "-out=p", "-max=1s", "-tolerance=0s"},
                           {.cwd = dir.path});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "split failed: open " + shownPath("p/part_002.wav") + ": is a directory\n");
  // The first part is complete, header included: 1 s is 1000 frames, or 2000 bytes. It stays
  // although the listing is empty.
  EXPECT_EQ(dir.read("p/part_001.wav"), monoWav(data.substr(0, 2000)));
}

TEST(Chopwave, NeverWritesOverTheInput) {
  const std::string input = monoWav(loud(2500));
  ScratchDir dir;
  ASSERT_TRUE(base::makeDirs(dir.file("self")));
  // The input bears the very name that the first part would get in its own folder.
  dir.write("self/part_001.wav", input);
  const auto run =
      runTool("chopwave", {"-input", "self/part_001.wav", "-out", "self"}, {.cwd = dir.path});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "split failed: cannot write parts over the input: " +
                         shownPath("self/part_001.wav") + " is the input file\n");
  // The input must be untouched to the byte, so the refusal has to come before anything is opened
  // for writing.
  EXPECT_EQ(dir.read("self/part_001.wav"), input);
}

TEST(Chopwave, NeverWritesThroughALinkPlantedUnderAPartsName) {
  KIT_SKIP_UNDER_WINE("Wine shows a Linux symbolic link as the file it leads to");
  ScratchDir dir;
  dir.write("talk.wav", monoWav(loud(2500)));
  dir.write("victim", "keep");
  ASSERT_TRUE(base::makeDirs(dir.file("p")));
  // A relative target counts from the link's own folder, p, so this leads to the victim file
  // beside that folder.
  std::filesystem::create_symlink("../victim", dir.file("p/part_001.wav"));
  const auto run = runTool("chopwave", {"-input=talk.wav", "-out=p", "-max=1s", "-tolerance=0s"},
                           {.cwd = dir.path});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "split failed: open p/part_001.wav: is a symbolic link\n");
  // Writing through the link would have replaced this text.
  EXPECT_EQ(dir.read("victim"), "keep");
}

// A rerun leaves the parts it lists; of an earlier, longer run's parts, and
// of the user's own files, only names it writes itself go.
TEST(Chopwave, ASecondRunLeavesJustThePartsItListsAndTheUsersFiles) {
  ScratchDir dir;
  // Six parts at 1 s each, against two from the short input: part_003.wav to part_006.wav are the
  // leftovers that the second run has to remove.
  dir.write("long.wav", monoWav(loud(6000)));
  dir.write("short.wav", monoWav(loud(2000)));
  ASSERT_EQ(runTool("chopwave", {"-input=long.wav", "-out=p", "-max=1s", "-tolerance=0s"},
                    {.cwd = dir.path})
                .status,
            0);
  // Close to the names of parts but none a run would write: number 3 is written as 003 and number
  // 4 as 004, so these files belong to the user.
  for (const char* own : {"p/notes.txt", "p/part_03.wav", "p/part_0004.wav"}) {
    dir.write(own, "mine");
  }
  const auto run = runTool("chopwave", {"-input=short.wav", "-out=p", "-max=1s", "-tolerance=0s"},
                           {.cwd = dir.path});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, shownPath("p/part_001.wav\t0s - 1s\np/part_002.wav\t1s - 2s\n"));
  EXPECT_EQ(dir.read("p/part_002.wav"), monoWav(loud(1000)));
  const auto names = base::listDir(dir.file("p"));
  ASSERT_TRUE(names);
  // Compared in order, which here is that of the characters: "part_0004" comes before "part_001",
  // and "part_03" last.
  EXPECT_EQ(*names, (std::vector<std::string>{"notes.txt", "part_0004.wav", "part_001.wav",
                                              "part_002.wav", "part_03.wav"}));
}

// The bar follows the input's bytes on a terminal, is gone from the screen
// before the listing, and never reaches a pipe or a -quiet run.
TEST(Chopwave, ShowsAProgressBarOnlyWhenStandardErrorIsATerminal) {
  ScratchDir dir;
  dir.write("talk.wav", monoWav(loud(720'000)));  // two reads of 1 MiB
  const std::vector<std::string> args{"-input=talk.wav", "-out=p"};
  // The run through a pipe comes first, as its listing is the reference for both terminal runs.
  const auto piped = runTool("chopwave", args, {.cwd = dir.path});
  ASSERT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");

  const auto shown = kit::testing::runWithErrorOnTerminal("chopwave", args, {.cwd = dir.path});
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.out, piped.out);
  // The last state drawn has all 20 marks filled and the byte count at the full size.
  EXPECT_NE(shown.err.find("input 1.4/1.4 MB [####################] "), std::string::npos)
      << shown.err;
  // Wine's console redraws the screen with escape sequences of its own; a
  // terminal here receives the bar's own bytes.
  if (kit::testing::windowsBinDir().empty()) {
    // After the first read 1,048,576 of some 1,440,000 bytes are done, about 73 %: 14.6 of 20
    // marks, shown as 14. The carriage return in front lets each state overwrite the one before.
    EXPECT_TRUE(shown.err.starts_with("\rinput 1.0/1.4 MB [##############......] ")) << shown.err;
    // A line end would move the cursor on and leave the old bar standing above.
    EXPECT_EQ(shown.err.find('\n'), std::string::npos);
    EXPECT_EQ(kit::testing::lastScreenLine(shown.err), "");
  }

  // Standard error is a terminal here as well, so it is -quiet alone that keeps the bar away.
  const auto quietRun = kit::testing::runWithErrorOnTerminal(
      "chopwave", {"-input=talk.wav", "-out=p", "-quiet"}, {.cwd = dir.path});
  EXPECT_EQ(quietRun.status, 0);
  EXPECT_EQ(quietRun.out, piped.out);
  EXPECT_EQ(quietRun.err, "");
}

}  // namespace
