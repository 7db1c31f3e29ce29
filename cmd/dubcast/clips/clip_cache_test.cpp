/*
 * Runs processSegment and the S3 helpers against a fake speech service and a local S3 peer, with
 * real files in scratch folders. A Fixture builds the plan of segments and points the environment
 * at the fake; process then returns the result together with the printed report. The tests compare
 * that text, the files left on disk and the calls the fake recorded, which together show which
 * source supplied the clip. Tests that need ffmpeg or the S3 peer are skipped where it is not to
 * be had.
 */
#include "cmd/dubcast/clips/clip_cache.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cmd/dubcast/speech/voices.h"
#include "internal/audio/pcm_audio.h"
#include "internal/base/platform/files.h"
#include "internal/base/platform/process.h"
#include "tests/support/fake_speech_service.h"
#include "tests/support/s3rver.h"
#include "tests/support/scratch.h"
#include "tests/support/test_environment.h"

namespace dubcast {
namespace {

using kit::testing::FakeTTS;
using kit::testing::pcmTone;
using kit::testing::ScopedEnv;
using kit::testing::ScratchDir;
using kit::testing::TTSReply;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A name of the voice table and its ID.
const std::pair<const std::string, std::string>& tableVoice() { return *voiceIDMap().begin(); }

// A cache folder, a fake service and a plan of segments whose clips go there.
struct Fixture {
  ScratchDir dir;
  FakeTTS fake;
  // Starts without the machine's own AWS settings, so that they cannot steer a test.
  ScopedEnv env{kit::testing::clearedAwsEnvironment()};
  SpeechOptions speech;
  ClipOptions clips;
  std::vector<AudioSegment> segments;

  // Text i gets the clip c<i>.wav and the time from second i to i + 1, at speed 1.0. The third
  // text, for example, has c2.wav and runs from 2s to 3s.
  explicit Fixture(std::vector<std::string> texts) {
    env.set("ELEVENLABS_BASE_URL", fake.baseURL());
    clips.TempDir = dir.path;
    // The same rate as the clips, so by default an answer needs no resampling.
    speech.OutputFormat = "pcm_44100";
    speech.DefaultVoice = tableVoice().first;
    for (size_t i = 0; i < texts.size(); i++) {
      const std::string checksum = "c" + std::to_string(i);
      segments.push_back({dir.file(checksum + ".wav"), std::chrono::seconds(i),
                          std::chrono::seconds(i + 1), texts[i], checksum, 1.0});
    }
  }

  // processSegment's result and everything it printed.
  std::pair<base::Result<ClipSource>, std::string> process(size_t i) {
    // A fresh stream for each call, so that the text returned belongs to this segment alone and
    // can be compared whole.
    std::ostringstream out;
    Report report(out, Verbosity::Progress);
    auto result = processSegment(segments, i, speech, clips, "key", report);
    return {std::move(result), out.str()};
  }
};

// A clip file as the cache stores them: 16-bit mono WAV at 44100 Hz.
std::string clipFile(const ScratchDir& dir, const std::string& name, size_t samples,
                     int64_t rate = 44100) {
  const std::string path = dir.file(name);
  // The rate only labels the samples and converts nothing: 1000 samples give a file of 44 + 2000
  // bytes at any rate. That is how a test gets a well-formed clip at the wrong rate.
  EXPECT_TRUE(audio::saveToWAV(audio::rawPCMToPCMAudio(pcmTone(samples), rate).value(), path));
  return path;
}

TEST(ProcessSegment, AClipAtTheClipPathIsUsedUnchanged) {
  Fixture f({"one"});
  const std::string path = f.segments[0].Path;
  clipFile(f.dir, "c0.wav", 100);
  const std::string clip = f.dir.read("c0.wav");
  // Asking this bucket would print at least a warning, as the AWS settings are cleared. The exact
  // match of the output below therefore also proves that it was not asked.
  f.clips.S3Bucket = "bucket-never-asked";
  const auto [result, out] = f.process(0);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(out, "Segment 1/1 found in local cache: " + path +
                     "\nUsing cached segment 1/1: " + path + "\n");
  EXPECT_EQ(f.dir.read("c0.wav"), clip);
  EXPECT_TRUE(f.fake.calls().empty());
}

// Each case puts something unusable at the clip path. It must be kept under the .bad name,
// reported with its reason, and replaced by one call to the service.
TEST(ProcessSegment, AnUnusableCachedClipIsMovedAsideAndMadeAgain) {
  // A whole clip's bytes, read before the scratch folder goes away, for the case that cuts them
  // short.
  const std::string wav = [] {
    ScratchDir scratch;
    return scratch.read(clipFile(scratch, "x.wav", 1000));
  }();
  // In the cut case, 1000 bytes are kept of 2044. Without the 44-byte header, 956 of the 2000
  // sample bytes are left, as the message says.
  const struct {
    const char* name;
    std::string content;  // empty with directory set: a folder
    bool directory;
    std::string why;
  } cases[] = {
      {"not a wav", "not a wav", false, "not a WAV file: PCM chunk not found"},
      {"empty", "", false, "not a WAV file: PCM chunk not found"},
      {"cut short", wav.substr(0, 1000), false, "its samples are cut short: 956 of 2000 bytes"},
      {"another format",
       [] {
         ScratchDir scratch;
         return scratch.read(clipFile(scratch, "x.wav", 1000, 22050));
       }(),
       false, "a 1-channel 16-bit WAV at 22050 Hz, not 16-bit mono at 44100 Hz"},
      {"a folder", "", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f({"one"});
    const std::string path = f.segments[0].Path;
    // A folder at the clip path would block the rename of the finished clip, so it has to be moved
    // aside like a bad file.
    if (c.directory) {
      ASSERT_TRUE(base::makeDirs(path));
    } else {
      f.dir.write("c0.wav", c.content);
    }
    const auto [result, out] = f.process(0);
    ASSERT_TRUE(result) << result.error().message;
    const std::string warning = "Warning: Cached clip " + path + " is not usable (";
    ASSERT_THAT(out, StartsWith(warning));
    // The folder case has no expected reason, so only the start of its warning is checked above.
    // For files the whole first line must match, and the bytes moved aside must be unchanged.
    if (!c.directory) {
      EXPECT_EQ(out.substr(0, out.find('\n') + 1),
                warning + c.why + "); moved it to " + path + ".bad and making it again\n");
      EXPECT_EQ(f.dir.read("c0.wav.bad"), c.content);
    }
    EXPECT_THAT(out, HasSubstr("\nGenerating audio for segment 1/1 "));
    EXPECT_EQ(f.fake.calls().size(), 1u);
    const auto clip = audio::loadPCMAudio(path);
    ASSERT_TRUE(clip) << clip.error().message;
    // Half a second at 44100 Hz, which is what the fake answers when no reply is scripted. The
    // length differs from the 1000 samples of the cached files, so the clip must be the new one.
    EXPECT_EQ(clip->Data.size(), 22050u);
    EXPECT_TRUE(base::pathExists(path + ".bad"));
  }
}

// The body members the service was sent, decoded.
nlohmann::json sentBody(const FakeTTS& fake, size_t call) {
  // at() throws when the call was never made, which fails the test instead of reading past the
  // end.
  return nlohmann::json::parse(fake.calls().at(call).body);
}

// No clip and no temporary file: the folder holds only what was there before.
std::vector<std::string> folderEntries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no set order, so the names are sorted before they are compared with a
  // list.
  std::ranges::sort(names);
  return names;
}

// Takes the first, middle and last of three segments, which covers a missing previous text, both
// neighbours present and a missing next text.
TEST(ProcessSegment, SynthesisesWithTheNeighboursAsContext) {
  Fixture f({"one", "two", "three"});
  // Only the middle segment has a speed of its own, so only its output has the "Using speed" line
  // and only its request has voice settings.
  f.segments[1].Speed = 1.1;
  const struct {
    size_t index;
    std::optional<std::string> previous, next;
    std::string output;
  } cases[] = {
      {0, std::nullopt, "two",
       "Generating audio for segment 1/3 (from 0s to 1s) in pcm_44100 format using voice " +
           tableVoice().first + "... one\nCreated segment 1: " + f.segments[0].Path + "\n"},
      {1, "one", "three",
       "Using speed 1.10 for segment 2\nGenerating audio for segment 2/3 (from 1s to 2s) in "
       "pcm_44100 format using voice " +
           tableVoice().first + "... two\nCreated segment 2: " + f.segments[1].Path + "\n"},
      {2, "two", std::nullopt,
       "Generating audio for segment 3/3 (from 2s to 3s) in pcm_44100 format using voice " +
           tableVoice().first + "... three\nCreated segment 3: " + f.segments[2].Path + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    const auto [result, out] = f.process(c.index);
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(out, c.output);
    // The cases run in index order and each makes one call, so the call number equals the segment
    // index.
    const nlohmann::json body = sentBody(f.fake, c.index);
    EXPECT_EQ(body["model_id"], "eleven_multilingual_v2");
    EXPECT_EQ(body["output_format"], "pcm_44100");
    // Looks for the member itself, since a context that does not exist must be left out of the
    // body and not sent as null or empty text.
    EXPECT_EQ(body.contains("previous_text"), c.previous.has_value());
    if (c.previous) {
      EXPECT_EQ(body["previous_text"], *c.previous);
    }
    EXPECT_EQ(body.contains("next_text"), c.next.has_value());
    if (c.next) {
      EXPECT_EQ(body["next_text"], *c.next);
    }
    EXPECT_EQ(body.contains("voice_settings"), c.index == 1);
    const auto calls = f.fake.calls();
    EXPECT_EQ(calls.back().voiceID, tableVoice().second);  // the name resolved
    EXPECT_EQ(calls.back().apiKey, "key");

    const auto clip = audio::loadPCMAudio(f.segments[c.index].Path);
    ASSERT_TRUE(clip) << clip.error().message;
    EXPECT_EQ(clip->SampleRate, 44100);
    EXPECT_EQ(clip->Data.size(), 22050u);
  }
  // The report rounds the speed to two decimals, 1.10, but the request carries the number itself.
  EXPECT_EQ(sentBody(f.fake, 1)["voice_settings"], nlohmann::json::parse(R"({"speed":1.1})"));

  // A single segment has no context at all; an unknown voice goes out as given.
  Fixture single({"alone"});
  single.speech.DefaultVoice = "customVoiceId123";
  const auto [result, out] = single.process(0);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_THAT(out, HasSubstr("using voice customVoiceId123... alone\n"));
  // Compared as raw text, so any extra member, even an empty one, would fail, and so would a
  // change in the order of members.
  EXPECT_EQ(single.fake.calls()[0].body,
            R"({"text":"alone","model_id":"eleven_multilingual_v2","output_format":"pcm_44100"})");
  EXPECT_EQ(single.fake.calls()[0].voiceID, "customVoiceId123");
}

// Seconds of a 440 Hz tone as MP3, made by ffmpeg; empty when it cannot run.
std::string mp3Tone(const ScratchDir& dir, int rate, int channels, const char* bitRate,
                    int seconds = 1) {
  // A missing ffmpeg gives an empty string quietly, and the caller skips. An ffmpeg that is there
  // but fails also records a test failure.
  const auto ffmpeg = base::lookPath("ffmpeg");
  if (!ffmpeg) return "";
  // Every call writes the same tone.mp3, overwriting the last one, so the bytes are returned and
  // not the path. The file stays in the folder, which matters to tests that list it.
  const std::string path = dir.file("tone.mp3");
  const auto run = base::runProgram(
      *ffmpeg,
      {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
       "sine=frequency=440:sample_rate=" + std::to_string(rate) +
           ":duration=" + std::to_string(seconds),
       "-ac", std::to_string(channels), "-c:a", "libmp3lame", "-b:a", bitRate, path},
      base::ChildOutput::Capture);
  EXPECT_FALSE(run.error) << run.output;
  return run.error ? "" : dir.read("tone.mp3");
}

// Feeds one second of tone in five formats through the same segment. Whatever the rate, coding or
// channel count, the clip must come out at 44100 Hz with about 44100 samples.
TEST(ProcessSegment, EveryFormatBecomesAClipAtTheCachesRate) {
  Fixture f({"one"});
  const std::string mono22k = mp3Tone(f.dir, 22050, 1, "32k");
  const std::string stereo44k = mp3Tone(f.dir, 44100, 2, "128k");
  if (mono22k.empty() || stereo44k.empty()) GTEST_SKIP() << "ffmpeg cannot make MP3 here";
  const struct {
    std::string format, answer;
    size_t samples;  // one second at 44.1 kHz, give or take a few
  } cases[] = {
      {"pcm_44100", pcmTone(44100), 44100}, {"pcm_16000", pcmTone(16000), 44100},
      {"pcm_22050", pcmTone(22050), 44100}, {"mp3_22050_32", mono22k, 44100},
      {"mp3_44100_128", stereo44k, 44100},
  };
  // The clip of the last round is deleted first; otherwise the local cache would supply it and the
  // service would not be asked for the new format.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    ::unlink(f.segments[0].Path.c_str());
    f.speech.OutputFormat = c.format;
    // MP3 answers carry an audio content type, while the PCM answers are scripted with an empty
    // one.
    f.fake.script({{200, c.answer, -1, c.format.starts_with("mp3") ? "audio/mpeg" : ""}});
    const auto [result, out] = f.process(0);
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(f.fake.calls().back().outputFormat, c.format);
    const auto clip = audio::loadPCMAudio(f.segments[0].Path);
    ASSERT_TRUE(clip) << clip.error().message;
    EXPECT_EQ(clip->SampleRate, 44100);
    // The margin of 1200 samples is about 27 ms. MP3 is coded in whole frames with padding, and
    // resampling can add or drop a few samples, so an exact count cannot be expected.
    EXPECT_NEAR(static_cast<double>(clip->Data.size()), 44100.0, 1200.0);
    // A clip of the right length could still be silent; the peak shows that the tone came through.
    double peak = 0;
    for (const double x : clip->Data) peak = std::max(peak, std::abs(x));
    EXPECT_GT(peak, 0.05);
  }
  // The default format's clip holds the answer's samples as they came.
  f.fake.script({{200, pcmTone(44100), -1}});
  ::unlink(f.segments[0].Path.c_str());
  f.speech.OutputFormat = "pcm_44100";
  ASSERT_TRUE(f.process(0).first);
  const std::string expected = f.dir.file("expected.wav");
  // The expected file is built directly from the same samples. Comparing whole files shows that
  // the 44100 Hz path changes neither header nor samples.
  ASSERT_TRUE(audio::saveToWAV(*audio::rawPCMToPCMAudio(pcmTone(44100), 44100), expected));
  EXPECT_EQ(f.dir.read("c0.wav"), f.dir.read("expected.wav"));
}

// Covers a refusal by the service, answers that cannot be converted and a clip that cannot be
// saved. Each must return its error, print no "Created segment" and leave the folder empty.
TEST(ProcessSegment, FailuresLeaveNoClipBehind) {
  const std::string refusal = R"({"detail":{"status":"invalid_api_key"}})";
  const struct {
    const char* name;
    TTSReply reply;
    bool folderMissing;
    std::string error;
    // Cases that leave this out get PCM; the last one sets an MP3 format so that its answer goes
    // to the decoder.
    std::string format = "pcm_44100";
  } cases[] = {
      {"refusal",
       {401, refusal, -1},
       false,
       "failed to generate audio for segment 1: non-200 response: 401 - " + refusal},
      {"odd byte count",
       {200, pcmTone(10) + "x", -1},
       false,
       "failed to convert raw PCM to PCMAudio for segment 1: raw PCM data length is not even"},
      {"clip folder missing", {200, pcmTone(10), -1}, true, "failed to save audio segment 1: "},
      {"empty answer",
       {200, "", -1},
       false,
       "failed to convert raw PCM to PCMAudio for segment 1: raw PCM data is empty"},
      {"a page instead of audio",
       {200, "<html>Sign in</html>", -1, "text/html"},
       false,
       "failed to generate audio for segment 1: non-audio response: text/html - <html>Sign "
       "in</html>"},
      {"MP3 that is none",
       {200, "ID3\x03 mp3 bytes", -1, "audio/mpeg"},
       false,
       "failed to decode MP3 audio for segment 1: mp3: ",
       "mp3_44100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f({"one"});
    f.speech.OutputFormat = c.format;
    // The subfolder is never created, so a good answer fails only when it comes to be saved.
    if (c.folderMissing) f.segments[0].Path = f.dir.file("gone/c0.wav");
    f.fake.script({c.reply});
    const auto [result, out] = f.process(0);
    ASSERT_FALSE(result);
    // Only the start is compared, because some of these messages end in text from the system or
    // the MP3 decoder.
    EXPECT_THAT(result.error().message, StartsWith(c.error));
    EXPECT_THAT(out, ::testing::Not(HasSubstr("Created segment")));
    // Catches a temporary file left behind as well as a clip, and a missing subfolder that was
    // created on the way.
    EXPECT_TRUE(folderEntries(f.dir.path).empty());
  }
}

TEST(ProcessSegment, AnAnswerLongerThanItsTextCanSayIsRefused) {
  // "one" takes at most 30 s to say.
  Fixture f({"one"});
  // 40 s at 32 kbit/s is only about 160000 bytes, so its size does not give it away. The limit has
  // to act on the decoded length.
  const std::string longMP3 = mp3Tone(f.dir, 22050, 1, "32k", 40);
  if (longMP3.empty()) GTEST_SKIP() << "ffmpeg cannot make MP3 here";
  // The PCM answer is one sample too long: 30 * 44100 * 2 = 2646000 bytes are allowed and it has
  // 2646002, so it is refused by size while being read.
  const struct {
    std::string format, answer, error;
  } cases[] = {
      {"pcm_44100", pcmTone(30 * 44100 + 1), "response body exceeds 2646000 bytes"},
      {"mp3_22050_32", longMP3,
       "failed to decode MP3 audio for segment 1: mp3: the audio lasts longer than 30s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    f.speech.OutputFormat = c.format;
    f.fake.script({{200, c.answer, -1, c.format.starts_with("mp3") ? "audio/mpeg" : ""}});
    const auto [result, out] = f.process(0);
    ASSERT_FALSE(result);
    EXPECT_THAT(result.error().message, HasSubstr(c.error));
    // The one entry is the MP3 that mp3Tone wrote into this folder; the refused answers add
    // nothing to it.
    EXPECT_EQ(folderEntries(f.dir.path), std::vector<std::string>{"tone.mp3"});
  }
}

// The three sources in order against the real S3 peer.
struct S3Fixture : Fixture {
  explicit S3Fixture(std::vector<std::string> texts) : Fixture(std::move(texts)) {
    for (const auto& [name, value] :
         kit::testing::s3rverEnvironment(kit::testing::sharedS3rver())) {
      env.set(name, value);
    }
    // Set again after the peer's variables, so that speech requests go to the fake whatever those
    // contain.
    env.set("ELEVENLABS_BASE_URL", fake.baseURL());
    // A bucket name is what switches on the check, download and upload steps.
    clips.S3Bucket = kit::testing::testBucket;
  }
};

// A macro and not a function, because GTEST_SKIP returns only from the function it stands in. It
// belongs at the top of a test body, before anything touches the bucket.
#define REQUIRE_S3RVER()                                                      \
  if (const auto& peer = kit::testing::sharedS3rver(); !peer.problem.empty()) \
  GTEST_SKIP() << "no S3 peer: " << peer.problem

// A checksum-like name no other test uses, so the shared bucket starts without it.
std::string uniqueClipName(const char* test) {
  // The test's name separates tests within a run, and the process ID separates runs that share a
  // bucket.
  return std::string(test) + "-" + std::to_string(::getpid()) + ".wav";
}

TEST(ProcessSegmentS3, AClipInTheBucketIsDownloadedAndNotSynthesised) {
  REQUIRE_S3RVER();
  S3Fixture f({"one"});
  const std::string name = uniqueClipName("download");
  f.segments[0].Path = f.dir.file(name);
  // Stored locally under another name than the segment's clip, so that the local look-up misses
  // and the bucket is asked.
  const std::string stored = clipFile(f.dir, "stored.wav", 5000);
  ASSERT_TRUE(uploadToS3(f.clips.S3Bucket, name, stored));

  const auto [result, out] = f.process(0);
  ASSERT_TRUE(result) << result.error().message;
  // The match is exact, so it also shows that a downloaded clip is neither generated nor uploaded
  // again.
  EXPECT_EQ(out, "Segment 1/1 found in S3 bucket, downloading...\nUsing cached segment 1/1: " +
                     f.segments[0].Path + "\n");
  EXPECT_EQ(f.dir.read(name), f.dir.read("stored.wav"));
  EXPECT_TRUE(f.fake.calls().empty());
}

// The bucket holds an object under the right key that is not a WAV file. The download must be
// refused, the clip synthesised, and the bad object overwritten by the upload.
TEST(ProcessSegmentS3, ABadOrFailedDownloadIsReplacedBySynthesisAndUploadedAgain) {
  REQUIRE_S3RVER();
  const struct {
    const char* name;
    std::string object;
    std::string why;
  } cases[] = {
      {"raw bytes", pcmTone(5000), "not a WAV file: PCM chunk not found"},
      {"empty", "", "not a WAV file: PCM chunk not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    S3Fixture f({"one"});
    // The case name becomes part of the key, so "raw bytes" also sends a key with a space through
    // upload, check and download.
    const std::string name = uniqueClipName(c.name);
    f.segments[0].Path = f.dir.file(name);
    ASSERT_TRUE(uploadToS3(f.clips.S3Bucket, name, f.dir.write("bad.bin", c.object)));

    const auto [result, out] = f.process(0);
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(out,
              "Segment 1/1 found in S3 bucket, downloading...\nWarning: Failed to download "
              "segment from S3: s3://test-bucket/" +
                  name + " is not a usable clip: " + c.why +
                  "\nGenerating audio for segment 1/1 (from 0s to 1s) in pcm_44100 format "
                  "using voice " +
                  tableVoice().first + "... one\nCreated segment 1: " + f.segments[0].Path +
                  "\nUploading segment 1 to S3 bucket test-bucket...\n");
    EXPECT_EQ(f.fake.calls().size(), 1u);
    // The bucket now holds the clip made here, which the next run takes.
    ASSERT_TRUE(downloadFromS3(f.clips.S3Bucket, name, f.dir.file("copy.wav"), 1 << 20));
    EXPECT_EQ(f.dir.read("copy.wav"), f.dir.read(name));
    // Nothing else may remain, so the temporary file of the refused download must be gone too.
    EXPECT_EQ(folderEntries(f.dir.path), (std::vector<std::string>{"bad.bin", "copy.wav", name}));
  }

  // A download that cannot be stored is warned about too; synthesis then
  // meets the same folder and reports it.
  S3Fixture f({"one"});
  // Here the object itself is a good clip; what fails is creating the file, since the folder
  // "gone" does not exist.
  const std::string name = uniqueClipName("unstorable");
  ASSERT_TRUE(uploadToS3(f.clips.S3Bucket, name, clipFile(f.dir, "stored.wav", 100)));
  f.segments[0].Path = f.dir.file("gone/" + name);
  const auto [failed, out] = f.process(0);
  EXPECT_THAT(out, HasSubstr("Warning: Failed to download segment from S3: failed to create "
                             "file: open " +
                             f.segments[0].Path + ": no such file or directory\nGenerating"));
  ASSERT_FALSE(failed);
  EXPECT_THAT(failed.error().message, StartsWith("failed to save audio segment 1: "));
}

// The stored clip is a valid WAV, refused for its length alone: 31 s make 44 + 31 * 88200 =
// 2734244 bytes, above the limit of 2646044.
TEST(ProcessSegmentS3, AnObjectLongerThanItsTextCanSayIsNotFetched) {
  REQUIRE_S3RVER();
  S3Fixture f({"one"});
  const std::string name = uniqueClipName("too-long");
  f.segments[0].Path = f.dir.file(name);
  // "one" takes at most 30 s to say: 2646000 bytes of samples.
  ASSERT_TRUE(uploadToS3(f.clips.S3Bucket, name, clipFile(f.dir, "long.wav", 31 * 44100)));
  const auto [result, out] = f.process(0);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_THAT(out, HasSubstr("Warning: Failed to download segment from S3: failed to download "
                             "file: get s3://test-bucket/" +
                             name + ": "));
  // The limit is 44 bytes above that of a raw PCM answer, because a stored object includes the WAV
  // header.
  EXPECT_THAT(out, HasSubstr(": response body exceeds 2646044 bytes\nGenerating audio"));
  EXPECT_EQ(f.fake.calls().size(), 1u);
}

TEST(ProcessSegmentS3, ASynthesisedClipIsUploaded) {
  REQUIRE_S3RVER();
  S3Fixture f({"one", "two"});
  const std::string name = uniqueClipName("upload");
  f.segments[1].Path = f.dir.file(name);
  // Only the second segment is made, so the messages must say 2/2 and the single call belongs to
  // it.
  const auto [result, out] = f.process(1);
  ASSERT_TRUE(result) << result.error().message;
  // An object that is not in the bucket is no error, so the output starts straight at "Generating"
  // with no word about S3.
  EXPECT_EQ(out,
            "Generating audio for segment 2/2 (from 1s to 2s) in pcm_44100 format using "
            "voice " +
                tableVoice().first + "... two\nCreated segment 2: " + f.segments[1].Path +
                "\nUploading segment 2 to S3 bucket test-bucket...\n");
  EXPECT_EQ(f.fake.calls().size(), 1u);
  const auto exists = checkS3ForFile(f.clips.S3Bucket, name);
  ASSERT_TRUE(exists) << exists.error().message;
  EXPECT_TRUE(*exists);
  // The clip has 44 + 22050 * 2 = 44144 bytes, well within the limit of 1 MiB given here.
  ASSERT_TRUE(downloadFromS3(f.clips.S3Bucket, name, f.dir.file("copy.wav"), 1 << 20));
  EXPECT_EQ(f.dir.read("copy.wav"), f.dir.read(name));
}

// Needs no running peer, as the endpoint is pointed elsewhere. The check and the upload both fail,
// yet the segment succeeds with two warnings and a clip on disk.
TEST(ProcessSegmentS3, AFailingCheckWarnsAndSynthesises) {
  S3Fixture f({"one"});
  f.env.set("AWS_ENDPOINT_URL_S3", "http://127.0.0.1:1");
  const auto [result, out] = f.process(0);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_THAT(out, StartsWith("Warning: Error checking S3: error checking S3: head "
                              "s3://test-bucket/c0.wav: HEAD \"http://127.0.0.1:1/test-bucket/"
                              "c0.wav\": "));
  EXPECT_THAT(out, HasSubstr("\nGenerating audio for segment 1/1 "));
  EXPECT_THAT(out, HasSubstr("\nUploading segment 1 to S3 bucket test-bucket...\nWarning: Failed "
                             "to upload segment to S3: failed to upload file: put "
                             "s3://test-bucket/c0.wav: PUT \"http://127.0.0.1:1/"));
  EXPECT_TRUE(base::pathExists(f.segments[0].Path));
  EXPECT_EQ(f.fake.calls().size(), 1u);

  // Without a region the check fails the same way, before any request.
  f.env.set("AWS_REGION", std::nullopt);
  ::unlink(f.segments[0].Path.c_str());
  // The clip was deleted above, as the local cache would otherwise answer before S3 is asked.
  const auto [again, text] = f.process(0);
  ASSERT_TRUE(again);
  EXPECT_THAT(text, StartsWith("Warning: Error checking S3: error checking S3: head "
                               "s3://test-bucket/c0.wav: no AWS region configured"));
}

}  // namespace
}  // namespace dubcast
