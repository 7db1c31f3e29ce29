// What the speech service answers, as a user's runs meet it: only valid
// audio becomes a cached clip, every format makes a clip of its own at the
// cache's rate, and neither the key nor the user information of a URL ever
// reaches the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "internal/base/platform/process.h"
#include "tests/dubcast/dubcast_test.h"
#include "tests/support/fake_speech_service.h"
#include "tests/support/run_tool.h"
#include "tests/support/scratch.h"
#include "tests/support/test_wav.h"

namespace {

using kit::testing::FakeTTS;
using kit::testing::pcmTone;
using kit::testing::runTool;
using kit::testing::ScratchDir;
using kit::testing::ToolOptions;
using kit::testing::ToolRun;
using kit::testing::TTSCall;
using kit::testing::TTSReply;

constexpr const char* kKey = "sk_test_5f0c2a9d41";

struct ServiceAnswerTest : kit::testing::DubcastTest {
  std::string cache = dir.file("cache");

  ServiceAnswerTest() { key = kKey; }

  ToolRun dubcast(std::vector<std::string> args, const kit::testing::EnvChanges& env = {}) const {
    args.insert(args.end(), {"-t", cache});
    return DubcastTest::dubcast(args, env);
  }

  // Every entry of the cache folder, temporary files included.
  std::vector<std::string> cacheEntries() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(cache, ec)) {
      names.push_back(entry.path().filename().string());
    }
    std::ranges::sort(names);
    return names;
  }
};

TEST_F(ServiceAnswerTest, AnInvalidAnswerIsNeverStored) {
  const struct {
    const char* name;
    TTSReply reply;
    std::string error;
  } cases[] = {
      {"a page",
       {200, "<html>Sign in to the network</html>", -1, "text/html; charset=utf-8"},
       "failed to generate audio for segment 1: non-audio response: text/html; charset=utf-8 - "
       "<html>Sign in to the network</html>"},
      {"JSON",
       {200, R"({"detail":"busy"})", -1, "application/json"},
       "failed to generate audio for segment 1: non-audio response: application/json - "
       R"({"detail":"busy"})"},
      {"nothing",
       {200, "", -1},
       "failed to convert raw PCM to PCMAudio for segment 1: raw PCM data is empty"},
      {"half a sample",
       {200, pcmTone(100) + "x", -1},
       "failed to convert raw PCM to PCMAudio for segment 1: raw PCM data length is not even"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tts.script({c.reply});
    const ToolRun run = dubcast({"--say", "Hello", "-o", "out.wav"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.ends_with("\n" + c.error + "\n")) << run.out;
    EXPECT_TRUE(run.err.starts_with("Error: " + c.error + "\n")) << run.err;
    EXPECT_EQ(cacheEntries(), std::vector<std::string>{});
  }
  // The next run asks again, stores the clip, and the one after uses it.
  ASSERT_EQ(dubcast({"--say", "Hello", "-o", "out.wav"}).status, 0);
  ASSERT_EQ(cacheEntries().size(), 1u);
  const ToolRun cached = dubcast({"--say", "Hello", "-o", "out.wav"});
  EXPECT_EQ(cached.status, 0);
  EXPECT_EQ(tts.calls().size(), std::size(cases) + 1);
}

// One second of tone as MP3, made by ffmpeg; empty when it cannot.
std::string mp3Second(const ScratchDir& dir, int rate) {
  const auto ffmpeg = base::lookPath("ffmpeg");
  if (!ffmpeg) return "";
  const auto run =
      base::runProgram(*ffmpeg,
                       {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "sine=frequency=300:sample_rate=" + std::to_string(rate) + ":duration=1",
                        "-c:a", "libmp3lame", "-b:a", "32k", dir.file("tone.mp3")},
                       base::ChildOutput::Capture);
  return run.error ? "" : dir.read("tone.mp3");
}

TEST_F(ServiceAnswerTest, EachFormatMakesItsOwnClipAtTheCachesRate) {
  const std::string mp3 = mp3Second(dir, 22050);
  if (mp3.empty()) GTEST_SKIP() << "ffmpeg cannot make MP3 here";
  // The service answers in the format asked for: a second of audio.
  tts.setResponder([&](const TTSCall& call) {
    if (call.outputFormat.starts_with("mp3")) return TTSReply{200, mp3, -1, "audio/mpeg"};
    const int rate = std::stoi(call.outputFormat.substr(4));
    return TTSReply{200, pcmTone(static_cast<size_t>(rate)), -1};
  });
  std::vector<std::string> clips;
  for (const char* format : {"pcm_44100", "pcm_16000", "mp3_22050_32"}) {
    SCOPED_TRACE(format);
    const ToolRun run = dubcast({"--say", "Hello", "-o", "out.wav", "--format", format});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const kit::testing::WavContent output = kit::testing::readWav(dir.file("out.wav"));
    // One second of speech at 44.1 kHz (with what trimming and padding leave),
    // not 16000 samples taken for 44100.
    EXPECT_NEAR(static_cast<double>(output.frames.size()) / 2, 44100 + 22050, 1500);
    EXPECT_EQ(output.header.format.rate, 44100u);
    clips = cacheEntries();
  }
  EXPECT_EQ(clips.size(), 3u);
  EXPECT_EQ(tts.calls().size(), 3u);

  // A format that cannot become a clip is refused before anything is sent.
  const ToolRun refused = dubcast({"--say", "Hello", "-o", "out.wav", "--format", "ulaw_8000"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(refused.out.ends_with(
      "unsupported output format \"ulaw_8000\" (use pcm_<rate> or mp3_<rate>_<kbps>)\n"));
  EXPECT_EQ(tts.calls().size(), 3u);
}

TEST_F(ServiceAnswerTest, NoMessageShowsTheKeyOrAUrlsUserInformation) {
  // A service that echoes its request headers in a long error body.
  tts.setResponder([](const TTSCall& call) {
    return TTSReply{401, "invalid key " + call.apiKey + std::string(300000, '.'), -1};
  });
  // One retry each: its notice on standard error must not show them either.
  const ToolRun echoed =
      dubcast({"--say", "Hello", "-o", "out.wav", "--retries", "2"},
              {{"DUBCAST_S3_BUCKET", "clips"},
               {"AWS_ENDPOINT_URL_S3", "http://store:s3pass@127.0.0.1:1"},
               {"AWS_REGION", "us-east-1"},
               {"AWS_ACCESS_KEY_ID", "AKIAIOSFODNN7EXAMPLE"},
               {"AWS_SECRET_ACCESS_KEY", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"},
               {"AWS_SESSION_TOKEN", "FwoGZXIvYXdzEXAMPLE"}});
  EXPECT_EQ(echoed.status, 1);
  EXPECT_TRUE(
      echoed.out.starts_with("Warning: Error checking S3: error checking S3: head "
                             "s3://clips/"))
      << echoed.out.substr(0, 300);
  EXPECT_TRUE(echoed.out.contains("HEAD \"http://127.0.0.1:1/clips/"));
  const std::string error =
      "failed to generate audio for segment 1: non-200 response: 401 - "
      "invalid key [redacted]" +
      std::string(65536 - 30, '.') + "... [shortened; 300030 bytes in all]";
  EXPECT_TRUE(echoed.out.ends_with("\n" + error + "\n"));
  // The store that cannot be reached is tried again; the refused key is not.
  EXPECT_TRUE(echoed.err.starts_with("S3: head s3://clips/")) << echoed.err.substr(0, 300);
  EXPECT_TRUE(echoed.err.contains("; trying again in "));
  EXPECT_TRUE(echoed.err.contains("\nError: " + error + "\n"));

  const ToolRun unreachable = dubcast({"--say", "Hello", "-o", "out.wav", "--retries", "2"},
                                      {{"ELEVENLABS_BASE_URL", "http://dub:hunter2@127.0.0.1:1"}});
  EXPECT_EQ(unreachable.status, 1);
  EXPECT_TRUE(unreachable.out.contains(
      "failed to generate audio for segment 1: failed to make HTTP request: POST "
      "\"http://127.0.0.1:1/v1/text-to-speech/"));
  for (const ToolRun* run : {&echoed, &unreachable}) {
    for (const std::string& text : {run->out, run->err}) {
      for (const char* secret : {kKey, "s3pass", "hunter2"}) {
        EXPECT_FALSE(text.contains(secret)) << secret << " in " << text.substr(0, 500);
      }
    }
  }
}

}  // namespace
