// Whole dubbing runs with the offline espeak voice: no key, no network, the
// same cache, padding and speed-up path as the service's clips.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>

#include "tests/support/run_tool.h"
#include "tests/support/scratch.h"
#include "tests/support/test_wav.h"

namespace {

using kit::testing::runTool;
using kit::testing::ScratchDir;
using kit::testing::ToolOptions;
using kit::testing::ToolRun;

// Runs the built dubcast with espeak voices in a scratch folder and judges each run by its exit
// status, its printed lines and the files it leaves. createdClips turns the printed lines into
// clip paths, and readWav loads a WAV into a Wav, whose samples rms measures over a span of time.
// Several tests run the program more than once: runs that share a clip folder show what the cache
// spares, and runs with folders of their own must speak every clip again.
struct Wav {
  uint32_t rate = 0;
  uint16_t channels = 0, bits = 0;
  std::vector<int16_t> samples;
};

// The kit's own WAV layout: a 44-byte header, then the samples.
Wav readWav(const std::string& path) {
  // The checks here are EXPECT, since ASSERT needs a function that returns void. A wrong layout is
  // thus reported, but the samples are still read and the caller's checks go on.
  const kit::testing::WavContent content = kit::testing::readWav(path);
  EXPECT_EQ(content.header.dataOffset, audio::kHeaderSize);
  // The data must reach the end of the file, so a chunk after the samples, or a size that was
  // never filled in, fails here.
  EXPECT_EQ(content.header.dataSize, kit::testing::readAll(path).size() - audio::kHeaderSize);
  Wav w;
  w.channels = content.header.format.channels;
  w.rate = content.header.format.rate;
  w.bits = content.header.format.bitsPerSample;
  w.samples = kit::testing::pcm16Samples(path);
  return w;
}

// Root mean square of the samples in [from, to) seconds.
double rms(const Wav& w, double from, double to) {
  // Seconds become indexes into samples without regard to channels, which is right for mono files
  // only. At 44100 Hz the span 0.5 to 1.3 covers samples 22050 to 57330. A negative from is not
  // allowed, as its cast to an unsigned type is undefined.
  const auto a = static_cast<size_t>(from * w.rate);
  const auto b = std::min(w.samples.size(), static_cast<size_t>(to * w.rate));
  double sum = 0;
  for (size_t i = a; i < b; i++) sum += static_cast<double>(w.samples[i]) * w.samples[i];
  // A span that is empty or lies past the last sample gives 0 instead of a division by zero: it
  // passes a check for silence and fails one for speech.
  return b > a ? std::sqrt(sum / static_cast<double>(b - a)) : 0;
}

// No key file in reach, no key in the environment, and a service address
// where nothing listens: any attempt to use the service would fail the run.
ToolOptions offline(const ScratchDir& dir) {
  return {.cwd = dir.path, .env = {{"ELEVENLABS_BASE_URL", "http://127.0.0.1:9"}}};
}

// The clip paths of the "Created segment k: <path>" lines, in order.
std::vector<std::string> createdClips(const std::string& out) {
  const std::string marker = "Created segment ";
  std::vector<std::string> paths;
  for (size_t at = out.find(marker); at != std::string::npos; at = out.find(marker, at + 1)) {
    // The first ": " after the marker ends the segment number, and the 2 steps over it: in
    // "Created segment 3: clips/x.wav" the path starts at "clips". It runs to the end of that
    // line.
    const size_t from = out.find(": ", at) + 2;
    paths.push_back(kit::testing::pathFromShown(out.substr(from, out.find('\n', from) - from)));
  }
  return paths;
}

TEST(OfflineVoice, SpeaksEachCueAtItsPlaceWithoutKeyOrNetwork) {
  ScratchDir dir;
  dir.write("talk.vtt",
            "WEBVTT\n\n00:00:00.500 --> 00:00:04.000\nHello there.\n\n"
            "00:00:05.000 --> 00:00:08.000\nGood morning.\n\n"
            "00:00:09.000 --> 00:00:12.000\nThank you.\n");
  const ToolRun run = runTool(
      "dubcast", {"--vtt", "talk.vtt", "--voice", "espeak:en", "-t", "clips", "-o", "out.wav"},
      offline(dir));
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("in pcm_44100 format using voice espeak:en... Hello there.\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(createdClips(run.out).size(), 3u);

  const Wav wav = readWav(dir.file("out.wav"));
  EXPECT_EQ(wav.rate, 44100u);
  EXPECT_EQ(wav.channels, 1);
  EXPECT_EQ(wav.bits, 16);
  EXPECT_EQ(wav.samples.size(), 12u * 44100);  // the last cue's end, no padding
  // The quiet spans 0.1 to 0.5, 4.6 to 5.0 and 8.6 to 9.0 lie outside the cues, the last two in
  // the gaps 4 to 5 and 8 to 9. A clip placed too early, or one that runs far past its cue, would
  // be heard there.
  for (double start : {0.5, 5.0, 9.0}) {
    SCOPED_TRACE(start);
    EXPECT_LT(rms(wav, start - 0.4, start), 1.0) << "silence before the cue";
    EXPECT_GT(rms(wav, start, start + 0.8), 300.0) << "speech inside the cue";
  }

  // The same clip folder, but a new output name given without its extension; the file is read back
  // below as again.wav.
  const ToolRun again = runTool(
      "dubcast", {"--vtt", "talk.vtt", "--voice", "espeak:en", "-t", "clips", "-o", "again"},
      offline(dir));
  ASSERT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_EQ(again.out.find("Generating audio"), std::string::npos) << again.out;
  for (int k = 1; k <= 3; k++) {
    EXPECT_NE(again.out.find("Segment " + std::to_string(k) + "/3 found in local cache: "),
              std::string::npos);
  }
  // Equal bytes show that clips from the cache are placed and mixed just as fresh ones are.
  EXPECT_EQ(dir.read("again.wav"), dir.read("out.wav"));
}

// The bar over the clips shares the screen with the clips' lines: it
// leaves before each line and comes back after it, and is gone at the end.
TEST(OfflineVoice, ShowsAProgressBarOverTheClipsOnlyOnATerminal) {
  KIT_SKIP_UNDER_WINE("Wine's console draws on the terminal in escape sequences of its own");
  ScratchDir dir;
  dir.write("talk.vtt",
            "WEBVTT\n\n00:00:00.500 --> 00:00:02.000\nOne.\n\n"
            "00:00:03.000 --> 00:00:04.000\nTwo.\n\n"
            "00:00:05.000 --> 00:00:06.000\nThree.\n");
  const std::vector<std::string> args{"--vtt", "talk.vtt", "--voice", "espeak:en", "-o", "out.wav"};
  // Each run gets a clip folder of its own. In a shared one the later runs would find the clips
  // made before, and their empty error output would say nothing about a run that speaks.
  auto withCache = [&](const std::string& folder, std::vector<std::string> extra = {}) {
    std::vector<std::string> all = args;
    all.insert(all.end(), {"-t", folder});
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
  };
  const ToolRun shown =
      kit::testing::runWithErrorOnTerminal("dubcast", withCache("shown"), offline(dir));
  ASSERT_EQ(shown.status, 0) << shown.out << shown.err;
  EXPECT_EQ(createdClips(shown.out).size(), 3u);
  // The bar belongs to the error output; a carriage return here would mean that it leaked into the
  // normal one.
  EXPECT_EQ(shown.out.find('\r'), std::string::npos);
  EXPECT_TRUE(shown.err.starts_with("\rclips 0/3 [....................]")) << shown.err;
  // Two clips of three fill 13 of the 20 places: 20 * 2 / 3 is 13.3, rounded down.
  EXPECT_NE(shown.err.find("\rclips 2/3 [#############.......] "), std::string::npos) << shown.err;
  // Without a line feed the bar is redrawn on one screen line, which must be blank at the end.
  EXPECT_EQ(shown.err.find('\n'), std::string::npos);
  EXPECT_EQ(kit::testing::lastScreenLine(shown.err), "");

  const ToolRun quiet = kit::testing::runWithErrorOnTerminal(
      "dubcast", withCache("quiet", {"--quiet"}), offline(dir));
  ASSERT_EQ(quiet.status, 0) << quiet.out << quiet.err;
  EXPECT_EQ(quiet.err, "");
  // No --quiet this time: that the error output is not a terminal must be enough to keep the bar
  // away.
  const ToolRun piped = runTool("dubcast", withCache("piped"), offline(dir));
  ASSERT_EQ(piped.status, 0) << piped.out << piped.err;
  EXPECT_EQ(piped.err, "");
}

TEST(OfflineVoice, DubsTheBundledExampleWithAutomaticPadding) {
  ScratchDir dir;
  const ToolRun run = runTool("dubcast",
                              {"--vtt", kit::testing::sourcePath("examples/talk.vtt"), "--voice",
                               "espeak:en", "--autopad", "-t", "clips", "-o", "talk.wav"},
                              offline(dir));
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const Wav wav = readWav(dir.file("talk.wav"));
  EXPECT_EQ(wav.rate, 44100u);
  // A lower bound, not the exact count of the first test, because padding may add to the cues' own
  // times.
  EXPECT_GE(wav.samples.size(), 52u * 44100) << "at least up to the last cue's end";
  EXPECT_GT(rms(wav, 0, 3), 300.0);
}

TEST(OfflineVoice, AutospeedSpeaksFasterUntilTheLimit) {
  ScratchDir dir;
  dir.write("tight.vtt",
            "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\n"
            "This sentence is much too long to be spoken in a single second.\n\n"
            "00:00:01.000 --> 00:00:02.000\nNext.\n");
  const ToolRun run = runTool("dubcast",
                              {"--vtt", "tight.vtt", "--voice", "espeak:en", "--autospeed",
                               "--padding", "10s", "-t", "clips", "-o", "out.wav"},
                              offline(dir));
  // The sentence does not fit its second even at the last speed tried, so the run must fail, but
  // only after 1.1 and 1.2 were both tried.
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("Segment 1 needs to be regenerated with speed 1.1\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Segment 1 needs to be regenerated with speed 1.2\n"), std::string::npos)
      << run.out;
  EXPECT_TRUE(run.out.ends_with("; needs to be regenerated with autospeed\n")) << run.out;
  const std::vector<std::string> clips = createdClips(run.out);
  ASSERT_EQ(clips.size(), 4u)
      << run.out;  // segment 1 at 1.0, segment 2, then segment 1 at 1.1 and 1.2
  // Index 1 is segment 2's clip and is passed over. The strict comparisons below also need a
  // separate file for each speed: a single file overwritten each time would give equal counts.
  const size_t at10 = readWav(dir.file(clips[0])).samples.size();
  const size_t at11 = readWav(dir.file(clips[2])).samples.size();
  const size_t at12 = readWav(dir.file(clips[3])).samples.size();
  EXPECT_LT(at11, at10);
  EXPECT_LT(at12, at11);
}

TEST(OfflineVoice, AClipIsTheSameAloneAndWithinARun) {
  ScratchDir dir;
  const std::string text = "Good morning, and thank you for coming.";
  // The clip folders a and b differ, so the second run cannot take this clip from the cache and
  // has to speak the text itself.
  const ToolRun alone =
      runTool("dubcast", {"--say", text, "--voice", "espeak:en", "-t", "a", "-o", "alone.wav"},
              offline(dir));
  ASSERT_EQ(alone.status, 0) << alone.out << alone.err;
  // The question comes first so that the engine has already spoken something else when it reaches
  // the text, which is segment 2 and so index 1 below.
  dir.write("talk.vtt",
            "WEBVTT\n\n00:00.000 --> 00:03.000\nIs this a question?\n\n"
            "00:04.000 --> 00:09.000\n" +
                text + "\n");
  const ToolRun within = runTool(
      "dubcast", {"--vtt", "talk.vtt", "--voice", "espeak:en", "-t", "b", "-o", "within.wav"},
      offline(dir));
  ASSERT_EQ(within.status, 0) << within.out << within.err;
  const std::vector<std::string> aloneClips = createdClips(alone.out);
  const std::vector<std::string> withinClips = createdClips(within.out);
  ASSERT_EQ(aloneClips.size(), 1u);
  ASSERT_EQ(withinClips.size(), 2u);
  // EXPECT_TRUE on the comparison keeps a failure from printing the bytes of both files, as
  // EXPECT_EQ would.
  EXPECT_TRUE(dir.read(aloneClips[0]) == dir.read(withinClips[1]))
      << "the clip depends on what was spoken before it";
}

TEST(OfflineVoice, AnUnknownVoiceFailsTheSegment) {
  ScratchDir dir;
  const ToolRun run = runTool(
      "dubcast", {"--say", "Hello", "--voice", "espeak:xx-nowhere", "-t", "clips", "-o", "o.wav"},
      offline(dir));
  EXPECT_EQ(run.status, 1);
  // One string serves both checks: it must close the normal output, and follow "Error: " in the
  // error output.
  const std::string message =
      "failed to generate audio for segment 1: unknown espeak voice \"xx-nowhere\"\n";
  EXPECT_TRUE(run.out.ends_with(message)) << run.out;
  EXPECT_NE(run.err.find("Error: " + message), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("o.wav")));
}

// The engine is opened only when a clip must be spoken: a run whose clips
// are all cached never needs it, and one that does names why it failed.
TEST(OfflineVoice, OnlyARunThatSpeaksNeedsTheEngine) {
  KIT_SKIP_UNDER_WINE("the Windows program carries the engine inside it");
  ScratchDir dir;
  dir.write("talk.vtt", "WEBVTT\n\n00:00:00.500 --> 00:00:02.000\nHello there.\n");
  // No run here passes -t, so all three use the default clip folder, and the second finds there
  // what the first spoke. An empty libraries leaves the library path alone.
  const auto dub = [&](const std::vector<std::string>& args, const std::string& libraries) {
    ToolOptions options = offline(dir);
    if (!libraries.empty()) options.env["LD_LIBRARY_PATH"] = libraries;
    return runTool("dubcast", args, options);
  };
  const ToolRun spoken = dub({"--vtt", "talk.vtt", "--voice", "espeak:en", "-o", "first.wav"}, "");
  ASSERT_EQ(spoken.status, 0) << spoken.out << spoken.err;

  // A library of the engine's name that cannot be loaded comes first.
  const std::string broken = dir.file("broken");
  std::filesystem::create_directory(broken);
  // The loader looks in LD_LIBRARY_PATH before the system's folders, so it meets this text file
  // first and the load fails on it.
  dir.write("broken/libespeak-ng.so.1", "not a library");
  const ToolRun cached =
      dub({"--vtt", "talk.vtt", "--voice", "espeak:en", "-o", "cached.wav"}, broken);
  ASSERT_EQ(cached.status, 0) << cached.out << cached.err;
  EXPECT_EQ(dir.read("cached.wav"), dir.read("first.wav"));

  // This text was not spoken before, so the cache cannot answer and the engine has to be opened.
  const ToolRun fresh = dub({"--say", "Goodbye.", "--voice", "espeak:en", "-o", "new.wav"}, broken);
  EXPECT_EQ(fresh.status, 1);
  // The expected text stops after the path and its colon, because what follows is the loader's own
  // wording.
  EXPECT_NE(
      fresh.out.find("failed to generate audio for segment 1: espeak-ng could not be loaded: " +
                     broken + "/libespeak-ng.so.1: "),
      std::string::npos)
      << fresh.out;
  EXPECT_FALSE(std::filesystem::exists(dir.file("new.wav")));
}

}  // namespace
