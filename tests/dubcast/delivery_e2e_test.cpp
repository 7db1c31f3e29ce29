// What the dubbing tool delivers beyond its WAV file, checked with the real
// ffmpeg and ffprobe as a user would check it: audio formats by the output's
// extension, the dub laid onto a video, the original sound ducked under the
// dub, loudness, and the refusals that leave no output behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "internal/base/core/text.h"
#include "internal/base/platform/dir_listing.h"
#include "internal/base/platform/process.h"
#include "tests/support/run_tool.h"
#include "tests/support/scratch.h"
#include "tests/support/test_wav.h"

namespace {

using kit::testing::runTool;
using kit::testing::ScratchDir;
using kit::testing::ToolOptions;
using kit::testing::ToolRun;

constexpr int kRate = 44100;

// Three short cues, about 7 seconds of talk.
constexpr char kShortTalk[] =
    "WEBVTT\n\n00:00:01.000 --> 00:00:03.000\nHello there.\n\n"
    "00:00:04.000 --> 00:00:05.500\nGood morning.\n\n"
    "00:00:06.000 --> 00:00:07.000\nThank you.\n";

double levelDb(const std::vector<int16_t>& s, size_t from, size_t to) {
  to = std::min(to, s.size());
  double sum = 0;
  for (size_t i = from; i < to; i++) sum += static_cast<double>(s[i]) * s[i];
  return to > from ? 10 * std::log10(sum / static_cast<double>(to - from) + 1e-9) : -90;
}

double correlation(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t from,
                   size_t to, int64_t lag, size_t step) {
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = from; i < std::min(to, a.size()); i += step) {
    const int64_t j = static_cast<int64_t>(i) + lag;
    if (j < 0 || j >= static_cast<int64_t>(b.size())) continue;
    const double x = a[i], y = b[static_cast<size_t>(j)];
    ab += x * y;
    aa += x * x;
    bb += y * y;
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// The normalised correlation of b against a over their whole length, at the
// shift of b (up to 3000 samples, as codecs delay their output) that
// matches a's loudest second best.
double bestCorrelation(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
  size_t loudest = 0;
  for (size_t from = 0; from + kRate <= a.size(); from += kRate) {
    if (levelDb(a, from, from + kRate) > levelDb(a, loudest, loudest + kRate)) loudest = from;
  }
  int64_t bestLag = 0;
  double best = -1;
  for (int64_t lag = -3000; lag <= 3000; lag++) {
    const double c = correlation(a, b, loudest, loudest + kRate, lag, 5);
    if (c > best) best = c, bestLag = lag;
  }
  return correlation(a, b, 0, a.size(), bestLag, 1);
}

// The decoded audio sounds like the reference: the same level, second by
// second where there is speech, and the same waveform.
void expectSameSound(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded) {
  for (size_t from = 0; from + kRate <= reference.size(); from += kRate) {
    const double want = levelDb(reference, from, from + kRate);
    if (want < 40) continue;  // silence, where a codec's noise floor says nothing
    SCOPED_TRACE("second " + std::to_string(from / kRate));
    EXPECT_NEAR(levelDb(decoded, from, from + kRate), want, 1.0);
  }
  EXPECT_GT(bestCorrelation(reference, decoded), 0.9);
}

// Samples [first, last) of each clip, from the "So it actually went from"
// lines of a run.
std::vector<std::pair<int64_t, int64_t>> placedClips(const std::string& out) {
  std::vector<std::pair<int64_t, int64_t>> clips;
  const std::string marker = "So it actually went from  ";
  for (size_t at = out.find(marker); at != std::string::npos; at = out.find(marker, at + 1)) {
    const char* p = out.data() + at + marker.size();
    int64_t start = 0, end = 0;
    p = std::from_chars(p, out.data() + out.size(), start).ptr + 3;  // " - "
    std::from_chars(p, out.data() + out.size(), end);
    clips.emplace_back(start, end);
  }
  return clips;
}

class Delivery : public testing::Test {
 protected:
  ScratchDir dir;
  std::string ffmpeg, ffprobe;

  void SetUp() override {
    const auto foundFfmpeg = base::lookPath("ffmpeg");
    const auto foundFfprobe = base::lookPath("ffprobe");
    if (!foundFfmpeg || !foundFfprobe) GTEST_SKIP() << "ffmpeg is not on the PATH";
    ffmpeg = *foundFfmpeg;
    ffprobe = *foundFfprobe;
    dir.write("talk.vtt", kShortTalk);
  }

  // Offline: the espeak voice, no key, no service in reach.
  ToolOptions offline() const {
    return {.cwd = dir.path, .env = {{"ELEVENLABS_BASE_URL", "http://127.0.0.1:9"}}};
  }

  ToolRun dubcast(std::vector<std::string> args, const ToolOptions& options) const {
    args.insert(args.begin(), {"--voice", "espeak:en", "-t", "clips"});
    return runTool("dubcast", args, options);
  }
  ToolRun dubcast(std::vector<std::string> args) const {
    return dubcast(std::move(args), offline());
  }

  std::string run(const std::string& program, const std::vector<std::string>& args) const {
    const ToolRun made = runTool(program, args, {.cwd = dir.path});
    EXPECT_EQ(made.status, 0) << program << ": " << made.err;
    return made.out + made.err;
  }

  // A test pattern with, when asked, a steady 220 Hz tone as its sound.
  void makeVideo(const std::string& name, int seconds, bool withAudio) const {
    const std::string d = std::to_string(seconds);
    std::vector<std::string> args = {
        "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=160x120:r=10:d=" + d};
    if (withAudio) args.insert(args.end(), {"-f", "lavfi", "-i", "sine=f=220:d=" + d});
    args.insert(args.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    if (withAudio) args.insert(args.end(), {"-c:a", "aac"});
    args.push_back(dir.file(name));
    run(ffmpeg, args);
  }

  // The audio of a file (its stream `map`) as 16-bit mono samples at 44.1 kHz.
  std::vector<int16_t> decode(const std::string& name, const std::string& map = "0:a:0") const {
    run(ffmpeg, {"-v", "error", "-y", "-i", dir.file(name), "-map", map, "-ac", "1", "-ar",
                 std::to_string(kRate), "-f", "s16le", dir.file("decoded.raw")});
    const std::string bytes = dir.read("decoded.raw");
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
  }

  std::vector<int16_t> wavSamples(const std::string& name) const {
    return kit::testing::pcm16Samples(dir.file(name));
  }

  std::string probe(const std::string& name, const std::string& entries) const {
    return run(ffprobe,
               {"-v", "error", "-show_entries", entries, "-of", "csv=p=0", dir.file(name)});
  }

  // The MD5 of the packets of a file's video stream, as they are stored.
  std::string videoPackets(const std::string& name) const {
    return run(ffmpeg, {"-v", "error", "-i", dir.file(name), "-map", "0:v", "-c", "copy", "-f",
                        "md5", "-"});
  }

  // ffmpeg's EBU R 128 summary: integrated loudness and true peak.
  std::pair<double, double> loudnessOf(const std::string& name) const {
    const std::string report =
        run(ffmpeg, {"-nostats", "-hide_banner", "-i", dir.file(name), "-map", "0:a:0", "-af",
                     "ebur128=peak=true", "-f", "null", "-"});
    const size_t summary = report.find("Summary:");
    EXPECT_NE(summary, std::string::npos) << report;
    auto valueAfter = [&](const std::string& key) {
      const size_t at = report.find(key, summary) + key.size();
      const size_t from = report.find_first_not_of(' ', at);
      double value = 0;
      std::from_chars(report.data() + from, report.data() + report.size(), value);
      return value;
    };
    return {valueAfter("I:"), valueAfter("Peak:")};
  }

  // The folder's names, without the clip cache: no output where a run
  // failed, and no temporary file anywhere.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
      const std::string name = entry.path().filename().string();
      // Besides the clips, what the tests make, and the folders that
      // libraries make in the home folder.
      if (name != "clips" && name != "decoded.raw" && !name.starts_with('.')) {
        found.push_back(name);
      }
    }
    std::error_code absent;  // a run refused before the clip folder is made
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("clips"), absent)) {
      const std::string name = entry.path().filename().string();
      if (!name.ends_with(".wav") || name.find(".tmp-") != std::string::npos) {
        found.push_back("clips/" + name);
      }
    }
    std::ranges::sort(found);
    return found;
  }
};

TEST_F(Delivery, TheBundledExampleDubbedOntoAVideo) {
  makeVideo("talk.mp4", 60, true);
  const std::string vtt = kit::testing::sourcePath("examples/talk.vtt");
  const ToolRun wav = dubcast({"--vtt", vtt, "--autopad", "-o", "talk-dubbed.wav"});
  ASSERT_EQ(wav.status, 0) << wav.out << wav.err;
  const ToolRun video =
      dubcast({"--vtt", vtt, "--autopad", "--video", "talk.mp4", "--keep-original",
               "--dub-language", "eng", "--original-language", "deu", "-o", "talk-dubbed.mp4"});
  ASSERT_EQ(video.status, 0) << video.out << video.err;
  EXPECT_TRUE(
      video.out.contains("Created dubbed video: talk-dubbed.mp4\nSummary: talk-dubbed.mp4, "))
      << video.out;
  EXPECT_EQ(video.out.find("Warning"), std::string::npos) << "the dub fits the video";

  EXPECT_EQ(probe("talk-dubbed.mp4",
                  "stream=index,codec_type,codec_name,sample_rate:stream_tags=language"),
            "0,h264,video,und\n"
            "1,aac,audio,48000,eng\n"
            "2,aac,audio,44100,deu\n");
  EXPECT_EQ(videoPackets("talk-dubbed.mp4"), videoPackets("talk.mp4"));

  const std::vector<int16_t> reference = wavSamples("talk-dubbed.wav");
  const std::vector<int16_t> dub = decode("talk-dubbed.mp4", "0:a:0");
  ASSERT_LT(reference.size(), 58u * kRate) << "the example must be shorter than the video";
  EXPECT_NEAR(static_cast<double>(dub.size()) / kRate, 60.0, 0.05) << "padded to the video";
  expectSameSound(reference, dub);
  EXPECT_GT(bestCorrelation(decode("talk.mp4"), decode("talk-dubbed.mp4", "0:a:1")), 0.99)
      << "the original track";
  EXPECT_EQ(names(), (std::vector<std::string>{"talk-dubbed.mp4", "talk-dubbed.wav", "talk.mp4",
                                               "talk.vtt"}));
}

// Names that start with a dash reach ffmpeg and ffprobe as files, not options.
TEST_F(Delivery, ADubLongerThanTheVideoIsReportedAndNothingIsCut) {
  makeVideo("-short.mp4", 2, false);
  const ToolRun run = dubcast({"--vtt", "talk.vtt", "--video=-short.mp4", "--output=-out.mkv"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Warning: the dub lasts 7s, longer than the video (2s); the video is kept "
                         "whole and the dub goes on after its last frame\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(videoPackets("-out.mkv"), videoPackets("-short.mp4"));
  EXPECT_NEAR(static_cast<double>(decode("-out.mkv").size()) / kRate, 7.0, 0.05);
  EXPECT_EQ(probe("-out.mkv", "stream=codec_type"), "video\naudio\n");
}

TEST_F(Delivery, EachAudioFormatHoldsTheSamplesOfTheWavOutput) {
  const ToolRun wav = dubcast({"--vtt", "talk.vtt", "-o", "talk.wav"});
  ASSERT_EQ(wav.status, 0) << wav.out << wav.err;
  const std::vector<int16_t> reference = wavSamples("talk.wav");
  for (const std::string name : {"talk.flac", "talk.ogg", "talk.opus", "talk.mp3"}) {
    SCOPED_TRACE(name);
    const ToolRun made = dubcast({"--vtt", "talk.vtt", "-o", name});
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    EXPECT_TRUE(
        made.out.contains("Created mixed audio file: " + name + "\nSummary: " + name + ", "))
        << made.out;
    const std::vector<int16_t> decoded = decode(name);
    if (name == "talk.flac") {
      EXPECT_EQ(decoded, reference);
      continue;
    }
    EXPECT_NEAR(static_cast<double>(decoded.size()), static_cast<double>(reference.size()),
                0.1 * kRate);
    expectSameSound(reference, decoded);
  }
  EXPECT_EQ(probe("talk.opus", "stream=codec_name,sample_rate"), "opus,48000\n");
}

// The encoders' library is opened only for a compressed output: a WAV run
// never needs it, and a run that does is refused before any clip is made.
TEST_F(Delivery, OnlyACompressedOutputNeedsTheEncoders) {
  KIT_SKIP_UNDER_WINE("the Windows program carries libsndfile inside it");
  // The clips first, since the offline voice's sound libraries load libsndfile too.
  const ToolRun spoken = dubcast({"--vtt", "talk.vtt", "-o", "spoken.wav"});
  ASSERT_EQ(spoken.status, 0) << spoken.out << spoken.err;
  const std::string broken = dir.file("broken");
  std::filesystem::create_directory(broken);
  dir.write("broken/libsndfile.so.1", "not a library");
  ToolOptions options = offline();
  options.env["LD_LIBRARY_PATH"] = broken;

  const ToolRun wav = dubcast({"--vtt", "talk.vtt", "-o", "talk.wav"}, options);
  EXPECT_EQ(wav.status, 0) << wav.out << wav.err;
  EXPECT_EQ(dir.read("talk.wav"), dir.read("spoken.wav"));
  const ToolRun flac = dubcast({"--vtt", "talk.vtt", "-o", "talk.flac"}, options);
  EXPECT_EQ(flac.status, 1);
  EXPECT_TRUE(
      flac.out.starts_with("the output format .flac is not available in this build: "
                           "libsndfile could not be loaded: " +
                           broken + "/libsndfile.so.1: "))
      << flac.out;
  EXPECT_FALSE(std::filesystem::exists(dir.file("talk.flac")));
}

TEST_F(Delivery, TheBackgroundIsDuckedByTheSetAmountWhileTheDubSpeaks) {
  run(ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "sine=f=1000:d=8", "-ar", "44100", "-ac", "1",
               "-c:a", "pcm_s16le", dir.file("tone.wav")});
  const ToolRun alone = dubcast({"--vtt", "talk.vtt", "-o", "dub.wav"});
  ASSERT_EQ(alone.status, 0) << alone.out << alone.err;
  const ToolRun mixed = dubcast({"--vtt", "talk.vtt", "--background", "tone.wav",
                                 "--background-volume", "-12", "--duck", "10", "-o", "mixed.wav"});
  ASSERT_EQ(mixed.status, 0) << mixed.out << mixed.err;

  // The mix less the dub is the tone at its gain of the moment.
  const std::vector<int16_t> dub = wavSamples("dub.wav");
  const std::vector<int16_t> mix = wavSamples("mixed.wav");
  const std::vector<int16_t> tone = decode("tone.wav");
  ASSERT_EQ(mix.size(), dub.size());
  std::vector<int16_t> under(mix.size());
  for (size_t i = 0; i < mix.size(); i++) under[i] = static_cast<int16_t>(mix[i] - dub[i]);

  const auto clips = placedClips(mixed.out);
  ASSERT_EQ(clips.size(), 3u) << mixed.out;
  const int64_t window = kRate / 10;
  int speaking = 0, away = 0;
  for (int64_t from = 0; from + window <= static_cast<int64_t>(mix.size()); from += window) {
    const int64_t to = from + window;
    bool inside = false, near = false;
    for (const auto& [start, end] : clips) {
      inside = inside || (from >= start && to <= end);
      // The ramps: 20 ms before the speech, 50 ms after it.
      near = near || (to > start - kRate / 50 && from < end + kRate / 20);
    }
    if (!inside && near) continue;
    SCOPED_TRACE("at " + std::to_string(from / window * 100) + " ms");
    const auto a = static_cast<size_t>(from), b = static_cast<size_t>(to);
    const double gain = levelDb(under, a, b) - levelDb(tone, a, b);
    EXPECT_NEAR(gain, inside ? -22 : -12, 0.1);
    (inside ? speaking : away)++;
  }
  EXPECT_GT(speaking, 10);
  EXPECT_GT(away, 20);
}

TEST_F(Delivery, AVideosDubIsBroughtToTheTargetLoudness) {
  makeVideo("talk.mp4", 8, true);
  const ToolRun quiet = dubcast({"--vtt", "talk.vtt", "--loudness", "-23", "--video", "talk.mp4",
                                 "--background", "video", "-o", "broadcast.mkv"});
  ASSERT_EQ(quiet.status, 0) << quiet.out << quiet.err;
  EXPECT_EQ(quiet.out.find("Warning"), std::string::npos) << quiet.out;
  const auto [integrated, peak] = loudnessOf("broadcast.mkv");
  EXPECT_NEAR(integrated, -23, 0.5);
  EXPECT_LE(peak, -1.0);
}

TEST_F(Delivery, AnAudioOutputReachesTheTargetLoudnessWithItsTruePeakLimited) {
  // espeak's speech peaks near full scale: -23 LUFS takes it down, while
  // -16 and -12 lift its peaks past -1 dBTP, where the limiter holds them.
  const std::pair<std::string, double> cases[] = {
      {"quiet.wav", -23}, {"online.wav", -16}, {"online.mp3", -16}, {"loud.flac", -12}};
  for (const auto& [name, target] : cases) {
    SCOPED_TRACE(name);
    const ToolRun run =
        dubcast({"--vtt", "talk.vtt", "--loudness", base::floatText(target), "-o", name});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("Warning"), std::string::npos) << run.out;
    const auto [integrated, peak] = loudnessOf(name);
    EXPECT_NEAR(integrated, target, 0.5);
    EXPECT_LE(peak, -1.0);
  }
}

// A silent dub has no loudness to bring anywhere: the run says so instead
// of passing the target by in silence.
TEST_F(Delivery, ASilentMixIsReportedAndLeftAsItIs) {
  ASSERT_EQ(dubcast({"--vtt", "talk.vtt", "-o", "first.wav"}).status, 0);
  // Every cached clip keeps its header and falls silent.
  const auto clips = base::listDir(dir.file("clips"));
  ASSERT_TRUE(clips && !clips->empty());
  for (const std::string& name : *clips) {
    const auto clip = kit::testing::readWav(dir.file("clips/" + name));
    const audio::FormatChunk& format = clip.header.format;
    dir.write("clips/" + name,
              kit::testing::wavFile(format.channels, format.rate, format.bitsPerSample,
                                    std::string(clip.frames.size(), '\0')));
  }
  const ToolRun run = dubcast({"--vtt", "talk.vtt", "--loudness", "-16", "-o", "silent.wav"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(run.out.contains("Warning: the output is silent: --loudness -16 left it as it is\n"))
      << run.out;
  for (const int16_t sample : wavSamples("silent.wav")) ASSERT_EQ(sample, 0);
}

TEST_F(Delivery, BadInputIsRefusedBeforeAnyClipIsMadeAndLeavesNoOutput) {
  makeVideo("talk.mp4", 2, false);
  // Six frames 20 hours apart: a small file that claims 100 hours.
  run(ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "color=c=red:s=32x24:r=1", "-vf",
               "trim=end_frame=6,setpts=N*72000/TB", "-fps_mode", "passthrough", "-c:v", "ffv1",
               dir.file("claims.mkv")});
  run(ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "sine=d=1", dir.file("tone.wav")});
  std::filesystem::create_directories(dir.file("empty"));
  struct Case {
    std::vector<std::string> args;
    std::string error;
    bool noFfmpeg = false;
  };
  const Case cases[] = {
      {{"--video", "absent.mp4", "-o", "out.mp4"},
       "failed to read the video absent.mp4: open absent.mp4: no such file or directory"},
      {{"--video", "tone.wav", "-o", "out.mp4"}, "tone.wav has no video stream"},
      {{"--video", "talk.mp4", "--keep-original", "-o", "out.mkv"},
       "talk.mp4 has no audio to keep under or beside the dub"},
      {{"--video", "claims.mkv", "-o", "out.mkv"},
       "the video claims.mkv lasts 100h0m1s: longer than a dub in a WAV file can be (4 GiB)"},
      {{"--video", "talk.mp4", "-o", "talk.mp4"},
       "the output talk.mp4 is talk.mp4 itself: choose another output name"},
      {{"-o", "out.xyz"},
       "unknown output extension \".xyz\" (use .wav, .flac, .ogg, .opus or .mp3, or .mp4 or .mkv "
       "with --video)"},
      {{"--video", "talk.mp4", "-o", "out.mp4"},
       "ffmpeg not found: exec: \"ffmpeg\": executable file not found in $PATH",
       true},
      {{"--background", "absent.wav", "-o", "out.wav"},
       "failed to read the background absent.wav: open absent.wav: no such file or directory"},
      {{"--keep-original", "-o", "out.wav"}, "--keep-original needs --video"},
      {{"--duck", "6", "-o", "out.wav"}, "--duck needs --background"},
      {{"--video", "talk.mp4", "--dub-language", "en", "-o", "out.mp4"},
       "invalid --dub-language \"en\": use a three-letter ISO 639-2 code such as eng or deu"},
      {{"--background", "tone.wav", "--background-volume", "400", "-o", "out.wav"},
       "invalid --background-volume 400: use a number of dB between -60 and 20, such as -18"},
      {{"--loudness", "5", "-o", "out.wav"},
       "invalid --loudness 5: use a target in LUFS between -70 and 0, such as -16 or -23"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    ToolOptions options = offline();
    if (c.noFfmpeg) options.env["PATH"] = dir.file("empty");
    std::vector<std::string> args = {"--vtt", "talk.vtt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun refused = dubcast(args, options);
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.starts_with("Error: " + c.error + "\n")) << refused.err;
    EXPECT_EQ(refused.out, c.error + "\n");
    EXPECT_EQ(names(), (std::vector<std::string>{"claims.mkv", "empty", "talk.mp4", "talk.vtt",
                                                 "tone.wav"}));
  }
}

// An ffmpeg that fails while writing the video, after writing part of it and
// many lines of complaint; every other call goes to the real one.
TEST_F(Delivery, AFailingFfmpegLeavesNoVideoAndReportsItsLastLines) {
  makeVideo("talk.mp4", 8, false);
  std::filesystem::create_directories(dir.file("bin"));
  dir.write("bin/ffmpeg",
            "#!/bin/sh\n"
            "case \"$*\" in *\" -f mp4 \"*)\n"
            "  for last; do :; done\n"
            "  echo partial > \"$last\"\n"
            "  for i in 1 2 3 4 5 6 7 8 9 10 11 12; do echo \"complaint $i\" >&2; done\n"
            "  exit 1;;\n"
            "esac\n"
            "exec " +
                ffmpeg + " \"$@\"\n");
  std::filesystem::permissions(dir.file("bin/ffmpeg"), std::filesystem::perms::owner_all);
  std::filesystem::create_symlink(ffprobe, dir.file("bin/ffprobe"));
  ToolOptions options = offline();
  options.env["PATH"] = dir.file("bin");
  const ToolRun run =
      dubcast({"--vtt", "talk.vtt", "--video", "talk.mp4", "-o", "out.mp4"}, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(
      run.out.ends_with("failed to make the video: ffmpeg: exit status 1: complaint 5\n"
                        "complaint 6\ncomplaint 7\ncomplaint 8\ncomplaint 9\ncomplaint 10\n"
                        "complaint 11\ncomplaint 12\n"))
      << run.out;
  EXPECT_EQ(names(), (std::vector<std::string>{"bin", "talk.mp4", "talk.vtt"}));
}

}  // namespace
