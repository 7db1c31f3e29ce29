/*
 * Runs SplitFile() on WAV inputs built in memory and checks the cut positions, the bytes of the
 * part files and the error texts. Frames collects runs of samples; split() writes them as in.wav
 * into a scratch folder, splits them there and turns the returned times into frame ranges.
 * referenceCuts() works out the same ranges one frame at a time from the whole input, as a second
 * implementation to compare with, and expectPartFiles() compares what was written. At 1000 frames
 * per second a frame is a millisecond, so the numbers can be read as either.
 */
#include "internal/splitting/split.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "internal/base/platform/files.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch.h"
#include "tests/support/test_wav.h"

namespace splitting {
namespace {

using namespace std::chrono_literals;
using kit::testing::ScratchDir;

struct Shape {
  int rate;
  int channels;
  int bits;
  // Three channels of 24 bits give 3 * 24 / 8 = 9 bytes.
  int frameSize() const { return channels * bits / 8; }
};

// Frames built run by run: loud runs well above the quiet threshold, quiet
// runs of exact silence or of noise just below it.
struct Frames {
  Shape shape;
  std::string bytes;

  // Gives each channel the same value, and returns the object so that runs can be chained in the
  // order they are heard.
  Frames& add(int64_t count, int32_t value) {
    std::string frame;
    for (int c = 0; c < shape.channels; c++) frame += kit::testing::sample(shape.bits, value);
    for (int64_t i = 0; i < count; i++) bytes += frame;
    return *this;
  }
  // Of a full scale of 32767, 3000 is about 0.09, far over the 0.005 limit in referenceCuts(). The
  // shift keeps that ratio at 24 bits; at 8 bits it would be by a negative count, so that size has
  // its own value.
  Frames& loud(int64_t count) {
    return add(count, shape.bits == 8 ? 60 : 3000 << (shape.bits - 16));
  }
  Frames& quiet(int64_t count) { return add(count, 0); }
  int64_t count() const { return static_cast<int64_t>(bytes.size()) / shape.frameSize(); }
};

// Half-open, so the end of one part is the start of the next. The defaulted comparison lets
// EXPECT_EQ compare whole vectors.
struct Range {
  int64_t from, to;
  bool operator==(const Range&) const = default;
};

// GoogleTest picks this up when it prints ranges that differ, so a failure shows [0, 549) and not
// raw bytes.
std::ostream& operator<<(std::ostream& out, const Range& r) {
  return out << "[" << r.from << ", " << r.to << ")";
}

// The cut rules as stated, over the whole input at once.
std::vector<Range> referenceCuts(const Frames& in, base::Duration maxLen, base::Duration tol) {
  const Shape s = in.shape;
  // Truncates to whole frames: 500ms at 1000 frames per second gives 500, and a length below one
  // frame gives 0.
  const auto frames = [&](base::Duration d) { return d.count() * s.rate / 1'000'000'000; };
  const int64_t silenceSamples = frames(500ms), maxSamples = frames(maxLen),
                minSamples = frames(maxLen - tol), maxTolSamples = frames(maxLen + tol),
                minPartSamples = frames(maxLen / 10);
  const auto value = [&](int64_t frame, int channel) {
    const auto* p = reinterpret_cast<const uint8_t*>(in.bytes.data()) + frame * s.frameSize() +
                    channel * s.bits / 8;
    // Unsigned 8-bit samples have no exact zero: 127 and 128 map to about -0.004 and 0.004, both
    // still under the quiet limit.
    if (s.bits == 8) return p[0] / 255.0 * 2 - 1;
    if (s.bits == 16) return static_cast<int16_t>(p[0] | p[1] << 8) / 32767.0;
    // Moving the 24 bits to the top of a 32-bit word puts their sign bit in place, and the shift
    // back spreads it: ff ff ff becomes -256, then -1.
    return (static_cast<int32_t>(static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) << 8) >> 8) /
           8388607.0;
  };
  std::vector<Range> cuts;
  // lastSilence is the cut waiting to be made; -1 means none and can't pass the minPartSamples
  // test below. pauseCut starts at -1 so that a quiet run beginning at frame 0 counts as a pause.
  int64_t segmentStart = 0, lastSilence = -1, silenceCount = 0, pauseCut = -1;
  for (int64_t pos = 0; pos < in.count();) {
    double amp = 0;
    for (int c = 0; c < std::min(s.channels, 2); c++) amp += std::abs(value(pos, c));
    amp /= s.channels;
    if (amp < 0.005) {
      silenceCount++;
      // The quiet run that held the last pause cut gives no other.
      const bool afterPauseCut = pos - silenceCount + 1 > pauseCut;
      // The middle moves along while the run grows. Quiet frames from 300 on reach 500 at frame
      // 799, which gives 799 - 250 = 549.
      if (silenceCount >= silenceSamples && afterPauseCut) lastSilence = pos - silenceCount / 2;
    } else {
      silenceCount = 0;
    }
    const int64_t curLen = pos - segmentStart + 1;
    // A part that is long enough still waits until the pause's middle lies silenceSamples back, so
    // that a pause still going on can move the cut; reaching maxSamples ends the wait. With the
    // middle at 549 and minSamples at 1000, the cut is made at frame 1048.
    if (curLen >= minSamples && lastSilence - segmentStart > minPartSamples &&
        (curLen >= maxSamples || pos - lastSilence + 1 >= silenceSamples)) {
      cuts.push_back({segmentStart, lastSilence});
      // The new part begins behind pos, so the frames since the cut already count towards its
      // length. silenceCount is kept, because the start of the run is what tells this pause from a
      // later one.
      segmentStart = lastSilence;
      pauseCut = lastSilence;
      lastSilence = -1;
    }
    pos++;
    // Counted from the start of a part that a pause cut has just begun.
    if (pos - segmentStart >= maxTolSamples) {
      // pos has already moved on and becomes the first frame of the new part. With a limit of 0
      // frames a part still gets the one frame just passed.
      cuts.push_back({segmentStart, pos});
      segmentStart = pos;
      lastSilence = -1;
      // Unlike after a pause cut, a quiet run is counted afresh here, so only its frames in the
      // new part can add up to a pause.
      silenceCount = 0;
    }
  }
  // The rest becomes the last part, however short. There is none when a cut fell on the very end
  // or the input is empty.
  if (segmentStart < in.count()) cuts.push_back({segmentStart, in.count()});
  return cuts;
}

// ranges stays empty when segments holds an error, so segments has to be checked first.
struct Split {
  base::Result<std::vector<Segment>> segments;
  std::vector<Range> ranges;  // the segments in frames
};

// The rate must divide 1e9, or frame numbers come out too low: at 44100, frame 1 starts at 22675
// ns, and 22675 * 44100 / 1e9 truncates to 0. The input lies among the parts, which works because
// in.wav is not a part's name.
Split split(const ScratchDir& dir, const Frames& in, base::Duration maxLen, base::Duration tol) {
  const std::string input = dir.write(
      "in.wav", kit::testing::wavFile(in.shape.channels, in.shape.rate, in.shape.bits, in.bytes));
  Split result{SplitFile(input, dir.path, maxLen, tol), {}};
  if (result.segments) {
    for (const Segment& s : *result.segments) {
      // Exact for the rates used here, which divide 1e9.
      result.ranges.push_back({s.Start.count() * in.shape.rate / 1'000'000'000,
                               s.End.count() * in.shape.rate / 1'000'000'000});
    }
  }
  return result;
}

// Every part file holds exactly its frames of the input, under the header.
void expectPartFiles(const ScratchDir& dir, const Frames& in, const Split& result) {
  // A failing ASSERT leaves only this helper; the calling test goes on.
  ASSERT_TRUE(result.segments.has_value()) << result.segments.error().message;
  const auto size = static_cast<size_t>(in.shape.frameSize());
  for (size_t i = 0; i < result.ranges.size(); i++) {
    const Range r = result.ranges[i];
    const std::string want = kit::testing::wavFile(
        in.shape.channels, in.shape.rate, in.shape.bits,
        std::string_view(in.bytes).substr(r.from * size, (r.to - r.from) * size));
    const std::string name = fmt::format("part_{:03}.wav", i + 1);
    EXPECT_EQ((*result.segments)[i].Path, dir.file(name));
    ASSERT_EQ(dir.read(name), want) << name << " " << r;
  }
}

// Frames of random runs: loud, exact silence, quiet noise just below the
// threshold, and pauses a frame either side of the shortest that counts.
Frames randomFrames(Shape shape, int64_t count, uint32_t seed) {
  // The standard fixes this generator's sequence for a seed, so the seed in a failure's trace
  // builds the same input again.
  std::mt19937 random(seed);
  const int64_t pause = shape.rate / 2;
  Frames in{shape, {}};
  in.bytes.reserve(static_cast<size_t>(count * shape.frameSize()));
  // 20 of 32767 is about 0.0006, under the limit of 0.005. At 8 bits a single step is 2 / 255,
  // about 0.008 and wider than the limit, so the noise case below gives plain silence there.
  const int32_t hush = shape.bits == 8 ? 0 : 20 << (shape.bits - 16);
  // count is a lower bound, since the last run is added whole. Neighbouring quiet runs join into
  // one longer pause.
  while (in.count() < count) {
    switch (random() % 6) {
      case 0:
      case 1:
        in.loud(1 + random() % (6 * pause));
        break;
      case 2:
        in.quiet(1 + random() % (3 * pause));
        break;
      case 3:
        // Gives 499, 500 or 501 frames at a rate of 1000, where 500 is the shortest pause.
        in.quiet(pause - 1 + random() % 3);
        break;
      case 4:
        for (int64_t n = 1 + random() % (2 * pause); n > 0; n--) {
          in.add(1, static_cast<int32_t>(random() % (2 * hush + 1)) - hush);
        }
        break;
      default:
        // The loud frame ends whatever quiet run came before, so many short silences must not add
        // up to a pause.
        in.add(1 + random() % 4, 0).loud(1);
        break;
    }
  }
  return in;
}

// An input of random frames cut with the given rules.
struct SplitCase {
  Shape shape;
  base::Duration maxLen, tol;
  int64_t frames;
};

TEST(SplitFile, StreamingCutsMatchTheRulesOnWholeInputs) {
  const SplitCase cases[] = {
      {{1000, 1, 16}, 2s, 1s, 30'000},
      {{1000, 2, 16}, 3s, 0s, 30'000},
      {{1000, 1, 8}, 2s, 500ms, 20'000},
      {{1000, 3, 24}, 4s, 2s, 20'000},
      {{1000, 2, 8}, 1s, 999ms, 20'000},
      {{1000, 1, 16}, 600ms, 0s, 5'000},
      // Parts longer than a read block (about 116 000 frames of this shape),
      // so cuts and moved frames span blocks.
      {{1000, 3, 24}, 150s, 50s, 400'000},
  };
  uint32_t seed = 1;
  for (const auto& c : cases) {
    // The seed goes up with each round, so no two rounds share an input.
    for (int round = 0; round < 2; round++, seed++) {
      SCOPED_TRACE(fmt::format("{} ch {} bit, max {} tol {}, seed {}", c.shape.channels,
                               c.shape.bits, c.maxLen.count(), c.tol.count(), seed));
      ScratchDir dir;
      const Frames in = randomFrames(c.shape, c.frames, seed);
      const Split result = split(dir, in, c.maxLen, c.tol);
      ASSERT_TRUE(result.segments.has_value()) << result.segments.error().message;
      EXPECT_EQ(result.ranges, referenceCuts(in, c.maxLen, c.tol));
      expectPartFiles(dir, in, result);
    }
  }
}

// A WAV file on the disk is looked at where the rules need it and its parts
// copied file to file; one that arrives through a pipe is read as it comes,
// a block at a time. Both give the same parts.
TEST(SplitFile, AWavThroughAPipeGivesTheFilesParts) {
  const SplitCase cases[] = {
      {{1000, 2, 16}, 3s, 1s, 30'000},
      {{1000, 1, 8}, 2s, 500ms, 20'000},
      {{1000, 3, 24}, 150s, 50s, 400'000},
  };
  uint32_t seed = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} ch {} bit, seed {}", c.shape.channels, c.shape.bits, seed));
    const Frames in = randomFrames(c.shape, c.frames, seed++);
    ScratchDir fromFile, fromPipe;
    const Split file = split(fromFile, in, c.maxLen, c.tol);
    ASSERT_EQ(::mkfifo(fromPipe.file("in.wav").c_str(), 0600), 0);
    // A pipe holds far less than the 3.6 MB of the largest case, so the writing has to go on
    // beside SplitFile() or neither would finish.
    std::thread feeder([&] {
      base::File pipe = *base::openFile(fromPipe.file("in.wav"), base::OpenMode::WriteExisting);
      (void)pipe.write(
          kit::testing::wavFile(c.shape.channels, c.shape.rate, c.shape.bits, in.bytes));
    });
    const auto piped = SplitFile(fromPipe.file("in.wav"), fromPipe.path, c.maxLen, c.tol);
    // Joined ahead of the checks: an ASSERT that returned with the thread still joinable would end
    // the whole process.
    feeder.join();
    // The parts from the file are compared with the input itself, and the piped ones below with
    // these, which ties both to the input.
    expectPartFiles(fromFile, in, file);
    ASSERT_TRUE(piped.has_value()) << piped.error().message;
    ASSERT_EQ(piped->size(), file.segments->size());
    for (size_t i = 0; i < piped->size(); i++) {
      const std::string name = fmt::format("part_{:03}.wav", i + 1);
      EXPECT_EQ((*piped)[i].Start, (*file.segments)[i].Start) << name;
      EXPECT_EQ((*piped)[i].End, (*file.segments)[i].End) << name;
      EXPECT_EQ(fromPipe.read(name), fromFile.read(name)) << name;
    }
  }
}

// The wanted ranges are worked out by hand and compared with referenceCuts() too, so a mistake
// made in both implementations would still show.
TEST(SplitFile, CutsAsTheRulesState) {
  const Shape mono{1000, 1, 16};
  const struct {
    const char* name;
    Frames in;
    base::Duration maxLen, tol;
    std::vector<Range> want;
  } cases[] = {
      {"shorter than a pause and than the longest part",
       Frames{mono, {}}.loud(400),
       2s,
       1s,
       {{0, 400}}},
      {"no pause: hard cuts every maxLen + tolerance",
       Frames{mono, {}}.loud(7000),
       2s,
       1s,
       {{0, 3000}, {3000, 6000}, {6000, 7000}}},
      {"a pause of exactly 0.5 s counts, cut once the part reaches maxLen - tolerance",
       Frames{mono, {}}.loud(300).quiet(500).loud(3000),
       2s,
       1s,
       {{0, 549}, {549, 3549}, {3549, 3800}}},
      {"a pause a frame shorter does not",
       Frames{mono, {}}.loud(300).quiet(499).loud(3000),
       2s,
       1s,
       {{0, 3000}, {3000, 3799}}},
      {"the cut waits until the pause's middle lies 0.5 s back",
       Frames{mono, {}}.loud(1000).quiet(997).loud(3001),
       2s,
       1s,
       {{0, 1498}, {1498, 4498}, {4498, 4998}}},
      {"a part reaching maxLen cuts at once",
       Frames{mono, {}}.loud(1500).quiet(500).loud(1500),
       2s,
       1s,
       {{0, 1749}, {1749, 3500}}},
      {"a pause outlasting a part is cut once, the rest of it stays in the next part",
       Frames{mono, {}}.loud(1500).quiet(2000).loud(500),
       2s,
       1s,
       {{0, 1749}, {1749, 4000}}},
      {"a pause cut while the pause goes on: the next cut needs a pause after it",
       Frames{mono, {}}.loud(2500).quiet(1200).loud(4300),
       4s,
       2s,
       {{0, 2998}, {2998, 8000}}},
      {"a later pause after a pause cut is cut at as before",
       Frames{mono, {}}.loud(2500).quiet(1200).loud(1000).quiet(600).loud(3000),
       4s,
       2s,
       {{0, 2998}, {2998, 4999}, {4999, 8300}}},
      {"tolerance 0: the part after a pause cut runs its own full length",
       Frames{mono, {}}.loud(300).quiet(500).loud(2000),
       2s,
       0s,
       {{0, 549}, {549, 2549}, {2549, 2800}}},
      {"a pause within a tenth of maxLen of the part's start gives no cut",
       Frames{mono, {}}.quiet(500).loud(7000),
       4s,
       2s,
       {{0, 6000}, {6000, 7500}}},
      {"no frames", Frames{mono, {}}, 2s, 1s, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const Split result = split(dir, c.in, c.maxLen, c.tol);
    ASSERT_TRUE(result.segments.has_value()) << result.segments.error().message;
    EXPECT_EQ(result.ranges, c.want);
    EXPECT_EQ(result.ranges, referenceCuts(c.in, c.maxLen, c.tol));
    // No part but the last is a sliver of a tenth of maxLen or less.
    for (size_t i = 0; i + 1 < result.ranges.size(); i++) {
      // Dividing by 1ms gives a plain number that equals frames at this rate: 2s becomes 2000, and
      // a part must be longer than 200.
      EXPECT_GT(result.ranges[i].to - result.ranges[i].from, c.maxLen / 1ms / 10)
          << result.ranges[i];
    }
    expectPartFiles(dir, c.in, result);
  }
}

TEST(SplitFile, RefusesLengthsThatCannotGiveSoundParts) {
  const struct {
    base::Duration maxLen, tol;
    const char* error;
  } cases[] = {
      {0s, 0s, "invalid maximum part length 0s: must be greater than 0s"},
      {-5s, 1s, "invalid maximum part length -5s: must be greater than 0s"},
      {30s, 1min,
       "invalid tolerance 1m0s: must be at least 0s and less than the maximum part length 30s"},
      {30s, 30s,
       "invalid tolerance 30s: must be at least 0s and less than the maximum part length 30s"},
      {1s, -300ms,
       "invalid tolerance -300ms: must be at least 0s and less than the maximum part length 1s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    ScratchDir dir;
    const Split result = split(dir, Frames{{1000, 1, 16}, {}}.loud(2000), c.maxLen, c.tol);
    ASSERT_FALSE(result.segments.has_value());
    EXPECT_EQ(result.segments.error().message, c.error);
    // The input has 2000 frames, enough for a part, so a missing first part shows that the lengths
    // are refused before writing.
    EXPECT_FALSE(base::pathExists(dir.file("part_001.wav")));
  }
}

TEST(SplitFile, APauseAtTwoMinutesWithTheDefaultLengths) {
  // 20 minutes at 100 frames per second; the only pause has its middle at
  // 2:00. The first part ends there, cut when it reaches 4:00; the rest is
  // cut hard every 6:00.
  ScratchDir dir;
  // The quiet frames are 11950 to 12050, so the middle is 12050 - 101 / 2 = 12000, or 2:00. Hard
  // cuts follow 36000 frames apart, at 48000 and 84000, and the last part ends at 120000.
  const Frames in = Frames{{100, 1, 16}, {}}.loud(11950).quiet(101).loud(120000 - 12051);
  const Split result = split(dir, in, 5min, 1min);
  ASSERT_TRUE(result.segments.has_value()) << result.segments.error().message;
  std::vector<std::pair<base::Duration, base::Duration>> times;
  for (const Segment& s : *result.segments) times.emplace_back(s.Start, s.End);
  EXPECT_THAT(times, ::testing::ElementsAre(std::pair{0min, 2min}, std::pair{2min, 8min},
                                            std::pair{8min, 14min}, std::pair{14min, 20min}));
}

// Calls SplitFile() directly, since 44100 does not divide 1e9 and split() could not turn these
// times back into frames.
TEST(SplitFile, TimesAreTruncatedNanoseconds) {
  ScratchDir dir;
  const Frames in = Frames{{44100, 1, 16}, {}}.loud(3);
  // A maximum shorter than a frame: a part per frame.
  const auto segments = SplitFile(
      dir.write("in.wav", kit::testing::wavFile(1, 44100, 16, in.bytes)), dir.path, 1ns, 0s);
  ASSERT_TRUE(segments.has_value()) << segments.error().message;
  ASSERT_EQ(segments->size(), 3u);
  EXPECT_EQ((*segments)[1].Start, 22675ns);  // 1e9 / 44100 = 22675.7
  EXPECT_EQ((*segments)[2].Start, 45351ns);
  EXPECT_EQ((*segments)[2].End, 68027ns);
}

// The first run leaves three parts and the second writes two. The third file stays, so a folder
// can hold parts that the latest run did not return.
TEST(SplitFile, AnotherRunOverwritesPartsOfTheSameNumbers) {
  ScratchDir dir;
  const Shape mono{1000, 1, 16};
  ASSERT_TRUE(split(dir, Frames{mono, {}}.loud(3), 1ms, 0s).segments.has_value());
  const Frames shorter = Frames{mono, {}}.quiet(2);
  const Split second = split(dir, shorter, 1ms, 0s);
  expectPartFiles(dir, shorter, second);
  EXPECT_TRUE(base::pathExists(dir.file("part_003.wav")));
}

// The three digits are a least width, not a limit. Each hard cut restarts the count of silence, so
// 1001 quiet frames never make a pause and give 1001 parts.
TEST(SplitFile, PartNumbersGrowPast999) {
  ScratchDir dir;
  const Split result = split(dir, Frames{{1000, 1, 8}, {}}.quiet(1001), 1ms, 0s);
  ASSERT_TRUE(result.segments.has_value()) << result.segments.error().message;
  EXPECT_EQ(result.segments->back().Path, dir.file("part_1001.wav"));
}

// The cases also pin the order of the checks: a missing .flac file reports the failed open and not
// its format. The comma expression creates the folder d.wav before a file is written into it.
TEST(SplitFile, ReportsFailuresWithTheirTexts) {
  ScratchDir dir;
  const std::string wav = kit::testing::wavFile(1, 1000, 16, std::string(20, 'x'));
  const struct {
    const char* name;
    std::string input;
    std::string outDir;
    std::string error;
  } cases[] = {
      {"missing file, whatever its name", dir.file("gone.flac"), dir.path,
       "open " + dir.file("gone.flac") + ": no such file or directory"},
      {"unsupported extension", dir.write("talk.FLAC", wav), dir.path,
       "unsupported audio format: .flac"},
      {"no extension", dir.write("talk", wav), dir.path, "unsupported audio format: "},
      {"a dot in a folder name only",
       (base::makeDirs(dir.file("d.wav")), dir.write("d.wav/talk", wav)), dir.path,
       "unsupported audio format: "},
      {"not a WAV file", dir.write("noise.wav", "RIFX"), dir.path,
       "wav: missing RIFF at the beginning > RIFX"},
      {"part file cannot be created", dir.write("ok.wav", wav), dir.file("absent"),
       "open " + dir.file("absent") + "/part_001.wav: no such file or directory"},
  };
  // Without ffmpeg on PATH, which would decode other formats.
  const kit::testing::ScopedEnv env({{"PATH", dir.file("no-programs")}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto segments = SplitFile(c.input, c.outDir, 2s, 1s);
    ASSERT_FALSE(segments.has_value());
    EXPECT_EQ(segments.error().message, c.error);
  }
}

// The input gives three parts, yet a link named part_1000.wav is refused as well: the check covers
// names in the part pattern, not just those this run would reach.
TEST(SplitFile, NeverWritesAPartOverTheInput) {
  const std::string wav =
      kit::testing::wavFile(1, 1000, 16, Frames{{1000, 1, 16}, {}}.loud(2500).bytes);
  const struct {
    const char* name;
    std::string inputName;  // in the output folder
    std::string otherName;  // another name of the input there, "" for none
    bool hardLink;          // the other name is a hard link, else a symbolic one
    std::string clash;      // the part name the error names
  } cases[] = {
      {"the input under a part's name", "part_002.wav", "", false, "part_002.wav"},
      {"a hard link to the input under a part's name", "talk.wav", "part_1000.wav", true,
       "part_1000.wav"},
      {"a symbolic link to the input under a part's name", "talk.wav", "part_003.wav", false,
       "part_003.wav"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string input = dir.write(c.inputName, wav);
    if (!c.otherName.empty()) {
      if (c.hardLink) {
        std::filesystem::create_hard_link(input, dir.file(c.otherName));
      } else {
        // A relative target is resolved from the link's own folder, which is also the input's, so
        // the bare name is enough.
        std::filesystem::create_symlink(c.inputName, dir.file(c.otherName));
      }
    }
    const auto segments = SplitFile(input, dir.path, 1s, 0s);
    ASSERT_FALSE(segments.has_value());
    EXPECT_EQ(segments.error().message,
              "cannot write parts over the input: " + dir.file(c.clash) + " is the input file");
    EXPECT_EQ(dir.read(c.inputName), wav);
    EXPECT_FALSE(base::pathExists(dir.file("part_001.wav")));
  }
}

// None of these names can come from the numbering: too few digits, a needless leading zero, number
// zero, and an extension in capitals. The input may therefore stay in the output folder and must
// come through unchanged.
TEST(SplitFile, NamesThatNoPartTakesDoNotStopTheRun) {
  const std::string wav =
      kit::testing::wavFile(1, 1000, 16, Frames{{1000, 1, 16}, {}}.loud(2500).bytes);
  for (const char* name : {"part_1.wav", "part_0001.wav", "part_000.wav", "part_001.WAV"}) {
    SCOPED_TRACE(name);
    ScratchDir dir;
    const auto segments = SplitFile(dir.write(name, wav), dir.path, 1s, 0s);
    ASSERT_TRUE(segments.has_value()) << segments.error().message;
    EXPECT_EQ(segments->size(), 3u);
    EXPECT_EQ(dir.read(name), wav);
  }
}

// The 2500 frames give three parts, so a run reaches both links. The link at part 2 has to be
// removed before the second round can get as far as part 3.
TEST(SplitFile, NeverFollowsALinkUnderAPartsName) {
  ScratchDir dir;
  const std::string wav =
      kit::testing::wavFile(1, 1000, 16, Frames{{1000, 1, 16}, {}}.loud(2500).bytes);
  const std::string input = dir.write("talk.wav", wav);
  dir.write("victim", "keep");
  ASSERT_TRUE(base::makeDirs(dir.file("parts")));
  std::filesystem::create_symlink("../victim", dir.file("parts/part_002.wav"));
  std::filesystem::create_symlink("../absent", dir.file("parts/part_003.wav"));
  // A link to a file, then (once that is gone) one to nothing.
  for (const std::string link : {"parts/part_002.wav", "parts/part_003.wav"}) {
    SCOPED_TRACE(link);
    const auto segments = SplitFile(input, dir.file("parts"), 1s, 0s);
    ASSERT_FALSE(segments.has_value());
    EXPECT_EQ(segments.error().message, "open " + dir.file(link) + ": is a symbolic link");
    EXPECT_EQ(dir.read("victim"), "keep");
    EXPECT_FALSE(base::pathExists(dir.file("absent")));
    // Removes the link itself, not the file it points to.
    std::filesystem::remove(dir.file(link));
  }
}

// Nothing reads from this pipe, so an ordinary blocking open for writing would hang the test
// instead of failing it.
TEST(SplitFile, RefusesAPipeUnderAPartsNameWithoutWaitingOnIt) {
  ScratchDir dir;
  const std::string wav =
      kit::testing::wavFile(1, 1000, 16, Frames{{1000, 1, 16}, {}}.loud(2500).bytes);
  const std::string input = dir.write("talk.wav", wav);
  ASSERT_TRUE(base::makeDirs(dir.file("parts")));
  ASSERT_EQ(::mkfifo(dir.file("parts/part_001.wav").c_str(), 0600), 0);
  const auto segments = SplitFile(input, dir.file("parts"), 1s, 0s);
  ASSERT_FALSE(segments.has_value());
  EXPECT_EQ(segments.error().message, dir.file("parts/part_001.wav") + " is not a regular file");
}

// The 20 data bytes are 10 frames, a single part. Both rounds write part_001.wav in the same
// folder, the second over the first.
TEST(SplitFile, AcceptsExtensionsInAnyCase) {
  ScratchDir dir;
  const std::string wav = kit::testing::wavFile(1, 1000, 16, std::string(20, 'x'));
  for (const char* name : {"a.WAV", "b.Wav"}) {
    SCOPED_TRACE(name);
    const auto segments = SplitFile(dir.write(name, wav), dir.path, 2s, 1s);
    ASSERT_TRUE(segments.has_value()) << segments.error().message;
    EXPECT_EQ(segments->size(), 1u);
  }
}

}  // namespace
}  // namespace splitting
