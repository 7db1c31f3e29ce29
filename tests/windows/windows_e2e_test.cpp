// The Windows programs as a Windows user runs them, under Wine: every
// program on files in a folder whose name has spaces and non-ASCII letters;
// ffmpeg through the stand-in ffmpeg.exe that runs the real one; the
// services' fakes and the S3 peer on 127.0.0.1. Skipped unless make test-windows names the
// programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "internal/base/platform/dir_listing.h"
#include "internal/base/platform/files.h"
#include "internal/base/platform/process.h"
#include "tests/support/fake_speech_service.h"
#include "tests/support/fake_transcription_service.h"
#include "tests/support/run_tool.h"
#include "tests/support/s3rver.h"
#include "tests/support/scratch.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_wav.h"
#include "tests/support/wine_run.h"

namespace {

using kit::testing::runTool;
using kit::testing::ScratchDir;
using kit::testing::ToolOptions;
using kit::testing::ToolRun;

constexpr const char* kFolder = "Vortrag Übung";

// Tone bursts of 16-bit mono at 8000 Hz with silences between, seconds
// long: what the splitter cuts at its pauses.
std::string talkWav(int seconds) {
  std::string data;
  for (int64_t i = 0; i < int64_t{seconds} * 8000; i++) {
    const bool speaking = (i / 8000) % 4 != 3;
    data += kit::testing::sample(16, speaking ? (i % 16 < 8 ? 6000 : -6000) : 0);
  }
  return kit::testing::wavFile(1, 8000, 16, data);
}

class WindowsPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kit::testing::windowsBinDir().empty()) {
      GTEST_SKIP() << "KIT_WINDOWS_BIN_DIR names no Windows programs (make test-windows)";
    }
    ASSERT_TRUE(base::makeDirs(dir.file(kFolder)));
  }

  // The file name in the folder with spaces and non-ASCII letters.
  std::string inFolder(const std::string& name) const { return std::string(kFolder) + "/" + name; }

  ToolOptions options(std::map<std::string, std::optional<std::string>> env = {}) const {
    return ToolOptions{.cwd = dir.path, .env = env};
  }

  ScratchDir dir;
};

TEST_F(WindowsPrograms, CuesmithConvertsTheBundledTranscript) {
  dir.write(inFolder("talk ä.txt"), dir.read(kit::testing::sourcePath("examples/talk.txt")));
  const ToolRun run = runTool(
      "cuesmith", {"-input", inFolder("talk ä.txt"), "-output", inFolder("talk ä.vtt")}, options());
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_EQ(run.out, "Successfully converted " + inFolder("talk ä.txt") + " to " +
                         inFolder("talk ä.vtt") + "\n");
  EXPECT_EQ(dir.read(inFolder("talk ä.vtt")),
            dir.read(kit::testing::sourcePath("examples/talk.vtt")));
}

TEST_F(WindowsPrograms, ChopwaveCutsWavAndMp3AtPauses) {
  dir.write(inFolder("talk.wav"), talkWav(20));
  ToolRun run = runTool(
      "chopwave", {"-input", inFolder("talk.wav"), "-max", "6s", "-tolerance", "2s"}, options());
  ASSERT_EQ(run.status, 0) << run.err;
  // Joined paths are printed with the platform's separator.
  EXPECT_TRUE(run.out.starts_with(kit::testing::shownPath(inFolder("talk.wav_parts/part_001.wav")) +
                                  "\t0s - "))
      << run.out;
  auto names = base::listDir(dir.file(inFolder("talk.wav_parts")));
  ASSERT_TRUE(names);
  EXPECT_GE(names->size(), 4u);
  // Every part is a WAV of the input's format.
  for (const std::string& name : *names) {
    const std::string part = dir.read(inFolder("talk.wav_parts/" + name));
    EXPECT_EQ(part.substr(0, 4), "RIFF") << name;
    EXPECT_EQ(part.substr(22, 2), std::string("\x01\x00", 2)) << name;
  }

  const auto ffmpeg = base::lookPath("ffmpeg");
  if (!ffmpeg) GTEST_SKIP() << "no ffmpeg on this machine to make the MP3";
  const auto made = base::runProgram(*ffmpeg,
                                     {"-loglevel", "error", "-i", dir.file(inFolder("talk.wav")),
                                      dir.file(inFolder("talk é.mp3"))},
                                     base::ChildOutput::Capture);
  ASSERT_FALSE(made.error) << made.output;
  run = runTool("chopwave", {"-input", inFolder("talk é.mp3"), "-max", "6s", "-tolerance", "2s"},
                options());
  ASSERT_EQ(run.status, 0) << run.err;
  names = base::listDir(dir.file(inFolder("talk é.mp3_parts")));
  ASSERT_TRUE(names);
  EXPECT_GE(names->size(), 4u);
}

TEST_F(WindowsPrograms, FramedeckKeepsOneImagePerSlideThroughFfmpeg) {
  const auto ffmpeg = base::lookPath("ffmpeg");
  if (!ffmpeg) GTEST_SKIP() << "no ffmpeg on this machine";
  // Two seconds of red, then two of blue.
  const auto made = base::runProgram(
      *ffmpeg,
      {"-loglevel", "error", "-f", "lavfi", "-i", "color=c=red:s=64x48:d=2:r=4", "-f", "lavfi",
       "-i", "color=c=blue:s=64x48:d=2:r=4", "-filter_complex", "[0][1]concat=n=2:v=1", "-pix_fmt",
       "yuv444p", dir.file(inFolder("my talk.mp4"))},
      base::ChildOutput::Capture);
  ASSERT_FALSE(made.error) << made.output;
  const ToolRun run = runTool(
      "framedeck", {"-input", inFolder("my talk.mp4"), "-out", inFolder("deck ö"), "-fps", "1"},
      options());
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string deck = kit::testing::shownPath(inFolder("deck ö"));
  EXPECT_EQ(run.out, "00:00:00 - 00:00:01\t" + deck + "\\slide_0001.png\n" +
                         "00:00:02 - 00:00:03\t" + deck + "\\slide_0002.png\n");
  const auto slides = base::listDir(dir.file(inFolder("deck ö")));
  ASSERT_TRUE(slides);
  EXPECT_EQ(*slides, (std::vector<std::string>{"slide_0001.png", "slide_0002.png"}));
}

TEST_F(WindowsPrograms, TranscribeSendsEachConvertedPartAndJoinsTheSubtitles) {
  kit::testing::FakeTranscriptionService service;
  // One part at a time, so that the answers come in the parts' order.
  service.answer = [](const kit::testing::Received&, size_t i) {
    return kit::testing::Reply{
        200, "1\r\n00:00:01,000 --> 00:00:02,000\r\nPart " + std::to_string(i + 1) + "\r\n\r\n"};
  };
  dir.write(inFolder("talk.wav"), talkWav(6 * 60 + 40));  // two parts
  dir.write(inFolder("openai key"), "sk-file-key\n");
  const ToolRun run =
      runTool("transcribe",
              {"-input", inFolder("talk.wav"), "-output", inFolder("talk ü.srt"), "-jobs", "1",
               "-key-file", kit::testing::windowsForm(dir.file(inFolder("openai key")))},
              options({{"OPENAI_BASE_URL", service.baseURL()}}));
  ASSERT_EQ(run.status, 0) << run.err;
  const auto requests = service.received();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer sk-file-key");
  const std::string srt = dir.read(inFolder("talk ü.srt"));
  EXPECT_TRUE(srt.starts_with("1\n00:00:01,000 --> 00:00:02,000\nPart 1\n\n2\n")) << srt;
}

// The 16-bit samples of a WAV file of the kit, and whether any is loud.
bool hasSound(const std::string& wavPath) {
  const auto samples = kit::testing::pcm16Samples(wavPath);
  return std::ranges::any_of(samples, [](int16_t s) { return s > 1000 || s < -1000; });
}

TEST_F(WindowsPrograms, DubcastSpeaksThroughTheServiceAndSharesClipsThroughS3) {
  const auto& peer = kit::testing::sharedS3rver();
  if (!peer.problem.empty()) GTEST_SKIP() << peer.problem;
  kit::testing::FakeTTS tts;
  dir.write(inFolder("elevenlabs key"), "file-key\n");
  dir.write(inFolder("talk ß.vtt"),
            "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\nHallo Welt.\n\n"
            "00:00:02.000 --> 00:00:03.000\nZweiter Satz.\n");
  auto env = kit::testing::s3rverEnvironment(peer);
  env["ELEVENLABS_BASE_URL"] = tts.baseURL();
  env["DUBCAST_S3_BUCKET"] = kit::testing::testBucket;
  const auto dub = [&](const std::string& cache) {
    return runTool("dubcast",
                   {"--vtt", inFolder("talk ß.vtt"), "--voice", "Cobalt", "--temp-dir",
                    inFolder(cache), "--output", inFolder("talk ß.wav"), "--key-file",
                    kit::testing::windowsForm(dir.file(inFolder("elevenlabs key")))},
                   options(env));
  };
  ToolRun run = dub("cache one");
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  const auto calls = tts.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].apiKey, "file-key");
  EXPECT_TRUE(hasSound(dir.file(inFolder("talk ß.wav"))));
  const std::string first = dir.read(inFolder("talk ß.wav"));

  // A fresh cache folder takes the clips from the bucket, not the service.
  run = dub("cache two");
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_EQ(tts.calls().size(), 2u);
  EXPECT_EQ(dir.read(inFolder("talk ß.wav")), first);
}

TEST_F(WindowsPrograms, DubcastSpeaksOfflineWithTheBundledEspeakVoice) {
  const auto dub = [&](const std::string& vtt, const std::string& clips) {
    dir.write(inFolder("talk.vtt"), "WEBVTT\n\n" + vtt);
    return runTool("dubcast",
                   {"--vtt", inFolder("talk.vtt"), "--voice", "espeak:en", "--temp-dir",
                    inFolder(clips), "--output", inFolder("spoken.wav")},
                   options());
  };
  const std::string morning = "00:00:00.000 --> 00:00:02.000\nGood morning.\n\n";
  ToolRun run = dub(morning, "alone");
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_TRUE(hasSound(dir.file(inFolder("spoken.wav"))));
  const auto alone = base::listDir(dir.file(inFolder("alone")));
  ASSERT_TRUE(alone);
  ASSERT_EQ(alone->size(), 1u);

  // Each clip is spoken by a fresh engine: the same text gives the same
  // clip after another one as alone.
  run = dub("00:00:00.000 --> 00:00:02.000\nSomething else entirely, with a question?\n\n" +
                std::string("00:00:03.000 --> 00:00:05.000\nGood morning.\n"),
            "after");
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  const std::string clip = dir.read(inFolder("alone/" + alone->front()));
  EXPECT_TRUE(hasSound(dir.file(inFolder("alone/" + alone->front()))));
  const auto after = base::listDir(dir.file(inFolder("after")));
  ASSERT_TRUE(after);
  ASSERT_EQ(after->size(), 2u);
  EXPECT_TRUE(std::ranges::any_of(*after, [&](const std::string& name) {
    return dir.read(inFolder("after/" + name)) == clip;
  })) << "the clip spoken after another differs";
}

// The text that Wine's console drew on a terminal: its cursor moves to the
// right become spaces and its other escape sequences go.
std::string drawnText(const std::string& terminal) {
  std::string text;
  for (size_t i = 0; i < terminal.size(); i++) {
    if (terminal[i] == '\r') continue;
    if (terminal[i] != '\x1b' || i + 1 >= terminal.size() || terminal[i + 1] != '[') {
      text += terminal[i];
      continue;
    }
    size_t end = i + 2;
    while (end < terminal.size() && (terminal[end] < '@' || terminal[end] > '~')) end++;
    if (end < terminal.size() && terminal[end] == 'C') {
      const std::string count = terminal.substr(i + 2, end - i - 2);
      text.append(count.empty() ? 1 : std::stoul(count), ' ');
    }
    i = end;
  }
  return text;
}

// A console of its own is what the desktop shell gives a program started
// by a double click; Wine gives one to a program it starts on a terminal.
TEST_F(WindowsPrograms, DubcastAloneOnItsConsoleSaysToRunItFromCmdAndWaits) {
  const auto start = std::chrono::steady_clock::now();
  const ToolRun run = kit::testing::runWithErrorOnTerminal(
      "dubcast", {"--version"}, ToolOptions{.cwd = dir.path, .startedByWine = true});
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(drawnText(run.err).find("This is a command line tool.\n\nYou need to open cmd.exe "
                                    "and run it from there.\n"),
            std::string::npos)
      << run.err;
  EXPECT_GE(waited, std::chrono::seconds(5));
}

// Without a key in the environment or on the command line, both programs
// read the key file of the user's profile folder.
TEST_F(WindowsPrograms, KeysAreReadFromTheUsersProfileFolder) {
  const std::string profileHere = *kit::testing::isolatedEnvironment()["HOME"];
  const std::string profile = kit::testing::windowsForm(profileHere);
  const std::string speechKey = profileHere + "/.elevenlabs.io";
  const std::string transcriptionKey = profileHere + "/.openai.key";

  kit::testing::FakeTTS tts;
  dir.write(inFolder("talk.vtt"), "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\nHallo.\n");
  const auto dub = [&] {
    return runTool("dubcast",
                   {"--vtt", inFolder("talk.vtt"), "--voice", "Cobalt", "--temp-dir",
                    inFolder("clips"), "--output", inFolder("talk.wav")},
                   options({{"ELEVENLABS_BASE_URL", tts.baseURL()}}));
  };
  ToolRun run = dub();
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("then in the key file " + profile + "\\.elevenlabs.io (--key-file)"),
            std::string::npos)
      << run.err;

  kit::testing::writeAll(speechKey, "profile-key\n");
  kit::testing::writeAll(transcriptionKey, "sk-profile-key\n");
  run = dub();
  EXPECT_EQ(run.status, 0) << run.err;
  const auto calls = tts.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].apiKey, "profile-key");

  kit::testing::FakeTranscriptionService service;
  dir.write(inFolder("talk.wav"), talkWav(8));
  run = runTool("transcribe", {"-input", inFolder("talk.wav"), "-output", inFolder("talk.srt")},
                options({{"OPENAI_BASE_URL", service.baseURL()}}));
  EXPECT_EQ(run.status, 0) << run.err;
  const auto requests = service.received();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer sk-profile-key");
}

}  // namespace
