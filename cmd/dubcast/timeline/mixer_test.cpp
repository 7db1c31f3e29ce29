/*
 * Tests padding, placement, the fit and speed checks and the written bytes on small WAV files made
 * in a scratch folder. mixOf runs mixAudio with its report caught in a string, so that a test can
 * check positions and printed text together. referenceMix works out the same timeline in memory,
 * and the streamed file must equal it byte for byte. Expected positions are mostly seconds times
 * 44100, cut to whole samples.
 */
#include "cmd/dubcast/timeline/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "cmd/dubcast/timeline/timeline.h"
#include "internal/audio/pcm_audio.h"
#include "tests/support/scratch.h"

namespace dubcast {
namespace {

using namespace std::chrono_literals;
using kit::testing::ScratchDir;

// One sample lasts about 22.6757 microseconds at this rate, which explains endings such as
// 500.022675ms in the expected texts.
constexpr int64_t kRate = 44100;

// A clip of n samples of a tone (never quiet), then `silence` zeros.
std::string writeClip(const ScratchDir& dir, const std::string& name, size_t n, size_t silence = 0,
                      double amplitude = 0.5) {
  audio::PCMAudio pcm{{}, kRate};
  // The samples alternate between -amplitude and +amplitude, so none is zero and trimming can only
  // reach the zeros added after them. A negative amplitude just swaps the signs.
  for (size_t i = 0; i < n; i++) pcm.Data.push_back(amplitude * (i % 2 ? 1 : -1));
  pcm.Data.resize(n + silence, 0.0);
  const std::string path = dir.file(name);
  EXPECT_TRUE(audio::saveToWAV(pcm, path).has_value());
  return path;
}

// Lowest byte first, as WAV headers and samples are stored: le(24, 2) gives the bytes 0x18 0x00.
std::string le(uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; i++) s += static_cast<char>(v >> (8 * i) & 0xFF);
  return s;
}

// A 24-bit clip: read at the 16-bit scale its values go far above 1.0.
std::string write24BitClip(const ScratchDir& dir, const std::string& name,
                           const std::vector<int32_t>& values) {
  std::string data;
  // The cast keeps the two's complement bits, so the low three bytes are the right 24-bit form of
  // a negative value too.
  for (int32_t v : values) data += le(static_cast<uint32_t>(v), 3);
  // A header written by hand for one channel of uncompressed PCM: 3 bytes per sample frame, hence
  // kRate * 3 bytes a second, and 24 bits per sample.
  const std::string body = "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(kRate, 4) +
                           le(kRate * 3, 4) + le(3, 2) + le(24, 2) + "data" +
                           le(static_cast<uint32_t>(data.size()), 4) + data;
  // The RIFF size counts what follows it, from "WAVE" on, which is exactly the body.
  return dir.write(name, "RIFF" + le(static_cast<uint32_t>(body.size()), 4) + body);
}

AudioSegment segment(const std::string& path, base::Duration start, base::Duration end,
                     std::string text = "t") {
  return AudioSegment{path, start, end, std::move(text), "sum", 1};
}

// Part of the mixer's contract, written out directly and in memory: the
// streaming mixer must produce the very same bytes.
audio::PCMAudio referenceMix(const std::vector<AudioSegment>& segments, base::Duration total,
                             base::Duration padding) {
  const double sr = kRate;
  // Whole seconds and the remainder are converted apart and then added. The order of these
  // floating-point steps matters, since the results are cut to whole samples and a tiny difference
  // can move a clip by one.
  auto secs = [](base::Duration d) {
    return static_cast<double>(d.count() / 1'000'000'000) +
           static_cast<double>(d.count() % 1'000'000'000) / 1e9;
  };
  auto samplesOf = [&](base::Duration d) { return static_cast<int64_t>(secs(d) * sr); };
  std::vector<double> mixed(static_cast<size_t>(samplesOf(total + padding)), 0.0);
  int64_t lastRenderedEnd = 0;
  for (size_t j = 0; j < segments.size(); j++) {
    // Trimmed as in the mixer, so a clip's trailing silence neither delays the next clip nor
    // counts in its length.
    const audio::PCMAudio clip = audio::trimEndSilence(*audio::loadPCMAudio(segments[j].Path));
    int64_t start = samplesOf(segments[j].StartTime);
    if (start < lastRenderedEnd) {
      // The pause is taken between the planned cues, not between the rendered clips. The first
      // clip has no cue before it and so no pause.
      const base::Duration gap = j == 0 ? 0ns : segments[j].StartTime - segments[j - 1].EndTime;
      // Overlapping or touching cues give no positive pause, and the late clip then follows
      // directly.
      const double delay = gap > 0ns ? secs(gap) / 5.0 : 0;
      start = lastRenderedEnd + static_cast<int64_t>(delay * sr);
    }
    for (size_t m = 0; m < clip.Data.size(); m++) mixed[start + m] += clip.Data[m];
    lastRenderedEnd = start + static_cast<int64_t>(clip.Data.size());
  }
  double maxAmp = 0;
  for (double x : mixed) maxAmp = std::max(maxAmp, std::abs(x));
  // The scaling covers the whole output once it is mixed, whereas the mixer knows its divisor
  // beforehand; both come to the same peak because clips do not overlap.
  if (maxAmp > 1.0) {
    for (double& x : mixed) x /= maxAmp;
  }
  return {mixed, kRate};
}

TEST(Padding, CoversTheLastClipPlusHalfASecond) {
  ScratchDir dir;
  // With no clips only the half-second margin is left.
  EXPECT_EQ(*calculateRequiredPadding({}, 10s, kRate), 500ms);
  const std::string shortClip = writeClip(dir, "short.wav", 100);
  // The clip ends well inside the 10 s, and the unused time is not taken off the margin.
  EXPECT_EQ(*calculateRequiredPadding({segment(shortClip, 1s, 2s)}, 10s, kRate), 500ms);

  // A clip from 10 s of 2.5 s ends at sample 551250 (12.5 s): 3 s with the margin.
  const std::string long1 = writeClip(dir, "long.wav", 110250, 300);
  // The 300 zeros at the end must not count; with them the answer would be about 6.8 ms longer.
  EXPECT_EQ(*calculateRequiredPadding({segment(long1, 10s, 11s)}, 10s, kRate), 3s);

  // Clip 1 (3 s) runs past cue 2; a 1.5 s pause puts clip 2 13230 samples after
  // it, so the last clip ends at sample 132300 + 13230 + 44100 = 189630 (4.3 s).
  const std::string three = writeClip(dir, "three.wav", 132300);
  const std::string one = writeClip(dir, "one.wav", 44100);
  const auto padding =
      calculateRequiredPadding({segment(three, 0s, 500ms), segment(one, 2s, 3s)}, 3s, kRate);
  // The end at 4.3 s less the 3 s of subtitles, plus the margin of 0.5 s.
  EXPECT_EQ(*padding, 1800ms);

  // Silence does not count: a clip of pure silence is empty.
  const std::string quiet = writeClip(dir, "quiet.wav", 0, 500000);
  EXPECT_EQ(*calculateRequiredPadding({segment(quiet, 0s, 1s)}, 1s, kRate), 500ms);

  const std::string mp3 = dir.write("clip.mp3", "\xFF\xFB\x90\x64 not a wav");
  const auto bad = calculateRequiredPadding({segment(mp3, 0s, 1s)}, 1s, kRate);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message, "failed to decode WAV file " + mp3 + ": PCM chunk not found");
}

struct Mixed {
  base::Result<Mix> mix;  // a clip longer than its cue as the error its text says
  std::string printed;
};

// Folds the three outcomes of mixAudio into a mix or an error: a clip longer than its cue becomes
// an error with overrunText's wording. The printed text is returned in each case, so a test can
// also see how far the mixer got before it stopped.
Mixed mixOf(const std::vector<AudioSegment>& segments, base::Duration total, base::Duration padding,
            bool autoSpeed = false) {
  std::ostringstream out;
  Report report(out, Verbosity::Progress);
  auto mixed = mixAudio(segments, total, kRate, padding, autoSpeed, report);
  if (!mixed) return {std::unexpected(mixed.error()), out.str()};
  if (const auto* overrun = std::get_if<ClipOverrun>(&*mixed)) {
    return {base::fail(overrunText(*overrun)), out.str()};
  }
  return {std::get<Mix>(std::move(*mixed)), out.str()};
}

TEST(Mixer, PlacesClipsAtTheirCuesOrAfterTheClipBefore) {
  ScratchDir dir;
  const std::string c1 = writeClip(dir, "c1.wav", 1000);
  const Mixed onTime = mixOf({segment(c1, 1234ms, 2s, "Hi")}, 2s, 0s);
  ASSERT_TRUE(onTime.mix.has_value());
  // 1.234 s times 44100 is 54419.4, cut to 54419.
  EXPECT_EQ(onTime.mix->segments[0].RenderStart, 54419);
  EXPECT_EQ(onTime.printed,
            "Segment 1 (text = Hi) was supposed to start at 54419/1.234s-2s.\n"
            "So it actually went from  54419 - 55419 (22.675736ms) instead of (766ms)\n");

  // Clip 1 lasts 3 s; cue 2 starts 1.5 s after cue 1 ends, so clip 2 is late.
  const std::string three = writeClip(dir, "three.wav", 132300);
  const Mixed late = mixOf({segment(three, 0s, 500ms, "A"), segment(c1, 2s, 3s, "B")}, 3s, 2s);
  ASSERT_TRUE(late.mix.has_value());
  // The pause between the cues is 2 s - 0.5 s = 1.5 s; a fifth of it, 0.3 s or 13230 samples, is
  // kept after clip 1. Clip 2 therefore starts at 145530 instead of 88200, which is the delay of
  // 1.3s printed below.
  EXPECT_EQ(late.mix->segments[1].RenderStart, 132300 + 13230);
  EXPECT_EQ(late.printed,
            "Segment 1 (text = A) was supposed to start at 0/0s-500ms.\n"
            "So it actually went from  0 - 132300 (3s) instead of (500ms)\n"
            "We're running late, so let's put a gap of 300ms instead of 1.5s\n"
            "Segment 2 (text = B) was supposed to start at 88200/2s-3s.\n"
            "Segment 2 delayed by 1.3s to avoid collision\n"
            "So it actually went from  145530 - 146530 (22.675736ms) instead of (1s)\n");

  // A 0.7 s pause shifts by 6173 samples, not 6174.
  const Mixed pause = mixOf({segment(three, 0s, 1300ms), segment(c1, 2s, 3s)}, 3s, 2s);
  ASSERT_TRUE(pause.mix.has_value());
  // In floating point 0.7 / 5 is slightly under 0.14, so the product with 44100 is slightly under
  // 6174 and loses its fraction. Rounding here, or computing in another order, would move the clip
  // by a sample.
  EXPECT_EQ(pause.mix->segments[1].RenderStart, 132300 + 6173);
  EXPECT_TRUE(pause.printed.contains("a gap of 140ms instead of 700ms\n"));

  // Overlapping cues, or a clip ending exactly where the next cue starts:
  // straight after the clip before, and no running-late line.
  const Mixed overlap = mixOf({segment(three, 0s, 1s), segment(c1, 900ms, 3s)}, 3s, 2s);
  ASSERT_TRUE(overlap.mix.has_value());
  // Cue 2 starts 100 ms before cue 1 ends, so there is no pause to shorten; the clip moves from
  // 0.9 s to 3 s, a delay of 2.1s.
  EXPECT_EQ(overlap.mix->segments[1].RenderStart, 132300);
  EXPECT_FALSE(overlap.printed.contains("running late"));
  EXPECT_TRUE(overlap.printed.contains("Segment 2 delayed by 2.1s to avoid collision\n"));
  const Mixed touching = mixOf({segment(three, 0s, 1s), segment(c1, 3s, 4s)}, 4s, 0s);
  ASSERT_TRUE(touching.mix.has_value());
  // Clip 1 ends at sample 132300, just where cue 2 starts, so clip 2 is on time and no pause is
  // added.
  EXPECT_EQ(touching.mix->segments[1].RenderStart, 132300);
  EXPECT_FALSE(touching.printed.contains("delayed"));
}

TEST(Mixer, RefusesClipsThatDoNotFit) {
  ScratchDir dir;
  const std::string second = writeClip(dir, "second.wav", 44100);
  // Output of exactly 1 s: a 1 s clip at 0 fits, one more sample does not.
  EXPECT_TRUE(mixOf({segment(second, 0s, 1s)}, 1s, 0s).mix.has_value());
  const std::string longer = writeClip(dir, "longer.wav", 44101);
  // The overrun is a single sample, 22675 ns, to which the message adds the half-second margin.
  const Mixed over = mixOf({segment(longer, 0s, 1s)}, 1s, 0s);
  ASSERT_FALSE(over.mix.has_value());
  EXPECT_EQ(over.mix.error().message,
            "segment 1 exceeds output duration while mixing. You need approximately 500.022675ms "
            "of additional padding. Current padding: 0s, Total needed: 500.022675ms");
  // The fit test runs before the segment's own notes, so a first clip that does not fit prints
  // nothing.
  EXPECT_EQ(over.printed, "");

  const std::string empty = writeClip(dir, "empty.wav", 0);
  // The negative padding cuts the output to 1 s, so the second clip starts a full second past its
  // end. Being empty, it can only fail by its start. The 1.5 s needed, added to the padding of -1
  // s, gives the total of 500ms.
  const Mixed past = mixOf({segment(second, 0s, 1s), segment(empty, 2s, 3s)}, 2s, -1s);
  ASSERT_FALSE(past.mix.has_value());
  EXPECT_EQ(past.mix.error().message,
            "segment 2 would exceed output duration (even with current padding). You need "
            "approximately 1.5s of additional padding. Current padding: -1s, Total needed: "
            "500ms");

  // 2 s - 3 s leaves a negative length. No clips are needed, since the length is worked out before
  // any are measured.
  const Mixed negative = mixOf({}, 2s, -3s);
  ASSERT_FALSE(negative.mix.has_value());
  EXPECT_EQ(negative.mix.error().message,
            "the output length would be negative: the subtitles end at 2s and the padding is -3s");
  // 14 hours of 16-bit samples at this rate take 4445280000 bytes, above the limit of 4294967296;
  // the 13 hours alone would still fit.
  const Mixed huge = mixOf({}, 13h, 1h);
  ASSERT_FALSE(huge.mix.has_value());
  EXPECT_EQ(huge.mix.error().message,
            "the output would be longer than a WAV file can hold (4 GiB): the subtitles end at "
            "13h0m0s and the padding is 1h0m0s");
}

TEST(Mixer, AutoSpeedStopsAtTheFirstClipLongerThanItsCue) {
  ScratchDir dir;
  const std::string fits = writeClip(dir, "fits.wav", 44100);
  const std::string over = writeClip(dir, "over.wav", 44101);
  // The clip lasts exactly as long as its cue, which automatic speed accepts.
  EXPECT_TRUE(mixOf({segment(fits, 0s, 1s)}, 1s, 5s, true).mix.has_value());
  const Mixed slow =
      mixOf({segment(fits, 0s, 1s), segment(over, 1s, 2s), segment(over, 5s, 6s)}, 6s, 5s, true);
  ASSERT_FALSE(slow.mix.has_value());
  EXPECT_EQ(slow.mix.error().message,
            "segment 2 duration 1.000022675s exceeds required duration 1s; needs to be "
            "regenerated with autospeed");
  // The range of the clip that stopped the mix is the last thing printed.
  EXPECT_TRUE(slow.printed.ends_with(
      "So it actually went from  44100 - 88201 (1.000022675s) instead of (1s)\n"));
  // Without automatic speed the same long clip is placed as it is, the padding giving it room.
  EXPECT_TRUE(mixOf({segment(over, 0s, 1s)}, 1s, 5s, false).mix.has_value());
}

TEST(Mixer, ClipsThatCannotBeReadStopTheMixBeforeAnythingIsPrinted) {
  ScratchDir dir;
  const std::string fits = writeClip(dir, "fits.wav", 10);
  const Mixed missing =
      mixOf({segment(fits, 0s, 1s), segment(dir.file("gone.wav"), 1s, 2s)}, 2s, 0s);
  ASSERT_FALSE(missing.mix.has_value());
  EXPECT_EQ(missing.mix.error().message, "failed to open audio file " + dir.file("gone.wav") +
                                             ": open " + dir.file("gone.wav") +
                                             ": no such file or directory");
  // All clips are measured before the first is placed, so even the readable first clip leaves no
  // line.
  EXPECT_EQ(missing.printed, "");
}

TEST(Mixer, StreamedOutputEqualsTheInMemoryMix) {
  ScratchDir dir;
  const std::string a = writeClip(dir, "a.wav", 30000, 5000, 0.9);  // trimmed
  const std::string b = writeClip(dir, "b.wav", 20000, 50, -0.7);   // short silence kept
  const std::string c = writeClip(dir, "c.wav", 0, 3000);           // silent: empty
  // At the 16-bit scale 8000000 / 32768 is about 244, which becomes the divisor for the whole mix.
  const std::string deep = write24BitClip(dir, "deep.wav", {8000000, -4000000, 120, 0, 7});
  struct Case {
    const char* name;
    std::vector<AudioSegment> segments;
    base::Duration total, padding;
  };
  // In the late case clip a runs to about 680 ms, past the cue at 300 ms, so each clip after it
  // waits, the silent one included: it has no samples but still takes a place on the timeline. The
  // one-minute case leaves a long stretch of silence to be written after the last clip.
  const Case cases[] = {
      {"on time with a trimmed clip", {segment(a, 100ms, 1s), segment(b, 2s, 3s)}, 3s, 1s},
      {"late clips pushed back",
       {segment(a, 0s, 100ms), segment(b, 300ms, 400ms), segment(c, 500ms, 600ms),
        segment(a, 700ms, 800ms)},
       2s,
       1500ms},
      {"the timeline goes past the last planned cue", {segment(b, 0s, 1s)}, 1min, 0s},
      {"a deeper clip makes the whole output normalised",
       {segment(a, 0s, 1s), segment(deep, 1s, 2s), segment(b, 2s, 3s)},
       3s,
       500ms},
      {"no segments", {}, 2s, 250ms},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    const Mixed mixed = mixOf(t.segments, t.total, t.padding);
    ASSERT_TRUE(mixed.mix.has_value()) << mixed.mix.error().message;
    // Each case writes over the two files of the case before.
    ASSERT_TRUE(writeMix(*mixed.mix, dir.file("streamed.wav")).has_value());
    ASSERT_TRUE(
        audio::saveToWAV(referenceMix(t.segments, t.total, t.padding), dir.file("reference.wav"))
            .has_value());
    const std::string streamed = dir.read("streamed.wav");
    // A wrong length ends the test here, before the contents are compared.
    ASSERT_EQ(streamed.size(), dir.read("reference.wav").size());
    // Compared inside EXPECT_TRUE, so that a mismatch does not print two whole audio files.
    EXPECT_TRUE(streamed == dir.read("reference.wav"));
  }
  // The deep clip's peak becomes exactly full scale.
  const Mixed deepMix = mixOf({segment(deep, 0s, 1s)}, 1s, 0s);
  ASSERT_TRUE(writeMix(*deepMix.mix, dir.file("deep-out.wav")).has_value());
  const auto out = audio::loadPCMAudio(dir.file("deep-out.wav"));
  // Full scale is stored as 32767, the largest 16-bit value, and read back over 32768. The second
  // sample is -0.5 after the division; times 32767 that is -16383.5, which matches the expected
  // -16383 once the fraction is dropped.
  EXPECT_EQ(out->Data[0], 32767 / 32768.0);
  EXPECT_EQ(out->Data[1], -16383 / 32768.0);
}

TEST(Mixer, OutputReplacesTheOldFileOnlyWhenComplete) {
  ScratchDir dir;
  const std::string a = writeClip(dir, "a.wav", 100);
  // Placing needs the clip only for measuring; the mix keeps its path and not its samples, so
  // deleting the file now makes the later write fail.
  const Mixed mixed = mixOf({segment(a, 0s, 1s)}, 1s, 0s);
  ASSERT_TRUE(mixed.mix.has_value());
  const std::string target = dir.write("out.wav", "old");
  ::unlink(a.c_str());  // the clip is gone by the time the output is written
  // The write fails when it comes to copy the clip, with the output already begun. The old content
  // must survive, as the new file takes the target's name only at the end.
  EXPECT_FALSE(writeMix(*mixed.mix, target).has_value());
  EXPECT_EQ(dir.read("out.wav"), "old");
}

}  // namespace
}  // namespace dubcast
