// Every program reads a media input as one local file of audio or video. A
// playlist or a concat list under a media file's name, which would have
// ffmpeg read other files (and a live playlist, wait for ever), is refused
// at once, and nothing is made of what it names.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "internal/base/platform/process.h"
#include "tests/support/fake_transcription_service.h"
#include "tests/support/run_tool.h"
#include "tests/support/scratch.h"

namespace {

using kit::testing::runTool;
using kit::testing::ScratchDir;
using kit::testing::ToolRun;

class MediaInput : public testing::Test {
 protected:
  ScratchDir dir;

  void SetUp() override {
    const auto ffmpeg = base::lookPath("ffmpeg");
    if (!ffmpeg || !base::lookPath("ffprobe")) GTEST_SKIP() << "ffmpeg is not on the PATH";
    // The recording the crafted files point to.
    const ToolRun made =
        runTool(*ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "testsrc2=s=64x48:r=5:d=3", "-f",
                          "lavfi", "-i", "sine=f=300:d=3", "-c:v", "libx264", "-c:a", "aac",
                          "-shortest", dir.file("other.mp4")});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string hls =
        "#EXTM3U\n#EXT-X-TARGETDURATION:3\n#EXTINF:3,\n" + dir.file("other.mp4") + "\n";
    dir.write("ended.mp4", hls + "#EXT-X-ENDLIST\n");
    dir.write("live.mp4", hls);  // without its end line: a live stream, waited on
    std::string concat = "ffconcat version 1.0\n";
    for (int i = 0; i < 2000; i++) concat += "file 'other.mp4'\n";
    dir.write("music.m4a", concat);
    dir.write("talk.vtt", "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nHello.\n");
  }

  // Runs the program, which must fail within seconds and make nothing.
  void expectRefused(const std::string& program, const std::vector<std::string>& args,
                     std::map<std::string, std::optional<std::string>> env = {}) {
    SCOPED_TRACE(program + " " + args[1]);
    const auto before = std::chrono::steady_clock::now();
    const ToolRun run = runTool(program, args, {.cwd = dir.path, .env = std::move(env)});
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30));
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_TRUE(run.err.contains("Format not on whitelist")) << run.err;
    for (const char* made : {"parts", "deck", "out.mp4", "out.wav", "out.srt"}) {
      EXPECT_FALSE(std::filesystem::exists(dir.file(made))) << made;
    }
    std::error_code absent;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("clips"), absent)) {
      ADD_FAILURE() << "made " << entry.path();
    }
  }
};

TEST_F(MediaInput, APlaylistUnderAMediaNameIsRefusedByEveryProgram) {
  kit::testing::FakeTranscriptionService service;
  for (const char* input : {"ended.mp4", "live.mp4"}) {
    expectRefused("chopwave", {"-input", input, "-out", "parts"});
    expectRefused("framedeck", {"-input", input, "-out", "deck"});
    expectRefused("transcribe", {"-input", input, "-output", "out.srt", "-tmp", "tmp"},
                  {{"OPENAI_API_KEY", "sk-test"}, {"OPENAI_BASE_URL", service.baseURL()}});
    expectRefused("dubcast", {"--vtt", "talk.vtt", "--voice", "espeak:en", "-t", "clips", "--video",
                              input, "-o", "out.mp4"});
    expectRefused("dubcast", {"--vtt", "talk.vtt", "--voice", "espeak:en", "-t", "clips",
                              "--background", input, "-o", "out.wav"});
  }
  EXPECT_TRUE(service.received().empty());
}

TEST_F(MediaInput, AConcatListAsBackgroundIsRefused) {
  expectRefused("dubcast", {"--vtt", "talk.vtt", "--voice", "espeak:en", "-t", "clips",
                            "--background", "music.m4a", "-o", "out.wav"});
}

}  // namespace
