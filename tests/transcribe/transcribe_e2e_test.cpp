// Runs the built transcribe as a user would: the real ffmpeg, a fake of the
// transcription service on 127.0.0.1.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "internal/base/core/duration.h"
#include "internal/base/core/paths.h"
#include "internal/base/platform/files.h"
#include "internal/base/platform/process.h"
#include "tests/support/bucket_objects.h"
#include "tests/support/fake_transcription_service.h"
#include "tests/support/run_tool.h"
#include "tests/support/scratch.h"
#include "tests/support/test_wav.h"

namespace {

using kit::testing::FakeTranscriptionService;
using kit::testing::Received;
using kit::testing::Reply;
using kit::testing::runTool;
using kit::testing::ScratchDir;
using kit::testing::shownPath;

// Sound without pauses at 8000 frames per second: a part every 6 minutes.
std::string toneWav(int64_t frames) {
  std::string data;
  data.reserve(static_cast<size_t>(frames) * 2);
  for (int64_t i = 0; i < frames; i++) {
    data += kit::testing::sample(16, i % 16 < 8 ? 6000 : -6000);
  }
  return kit::testing::wavFile(1, 8000, 16, data);
}

constexpr int64_t kSecond = 8000;
constexpr int64_t kMinute = 60 * kSecond;

// What the fake service sends for part n: two cues timed from the part's start.
std::string partSRT(size_t n) {
  return fmt::format(
      "1\r\n00:00:01,000 --> 00:00:02,500\r\nPart {}\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\n"
      "more\r\n\r\n",
      n);
}

struct Session {
  ScratchDir dir;
  FakeTranscriptionService service;
  std::string tmp = dir.file("tmp");
  bool namedTmp = true;                        // false: the default folder
  std::string systemTmp = dir.file("systmp");  // TMPDIR for the default folder

  Session() {
    dir.write("key", "sk-file-key\n");
    EXPECT_TRUE(base::makeDirs(systemTmp));
  }

  kit::testing::ToolRun run(std::vector<std::string> args,
                            std::map<std::string, std::optional<std::string>> env = {},
                            bool errOnTerminal = false) {
    env.emplace("OPENAI_BASE_URL", service.baseURL());
    env.emplace("TMPDIR", systemTmp);
    // First, so that a test's own options win.
    args.insert(args.begin(), {"-key-file", dir.file("key")});
    if (namedTmp) args.insert(args.begin(), {"-tmp", tmp});
    const kit::testing::ToolOptions options{.cwd = dir.path, .env = env};
    return errOnTerminal ? kit::testing::runWithErrorOnTerminal("transcribe", args, options)
                         : runTool("transcribe", args, options);
  }
};

mode_t modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

std::vector<std::string> folderNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A short MP3 made by the real converter.
void makeMP3(const std::string& path, const char* seconds) {
  const auto made = base::runProgram(
      *base::lookPath("ffmpeg"),
      {"-loglevel", "error", "-f", "lavfi", "-i", std::string("sine=d=") + seconds, path},
      base::ChildOutput::Capture);
  ASSERT_FALSE(made.error) << made.output;
}

bool haveFFmpeg() { return base::lookPath("ffmpeg").has_value(); }

// The lines without what differs from run to run: the times that follow
// "done n/N", and the size of the parts kept ("<size>").
std::string withoutMeasures(const std::string& progress) {
  const std::string untimed = std::regex_replace(
      progress, std::regex(R"( \([0-9hms.]+ elapsed(, about [0-9hms]+ left)?\))"), "");
  return std::regex_replace(untimed, std::regex(R"(, [0-9]+\.[0-9] MB, kept in )"),
                            ", <size>, kept in ");
}

// The multipart field of that name in a request, or "<none>".
std::string field(const Received& r, const std::string& name) {
  const std::string type = r.header("Content-Type");
  const auto parts = kit::testing::parseMultipart(r.body, type.substr(type.find('=') + 1));
  if (!parts) return "<bad body>";
  for (const auto& p : *parts) {
    if (p.headers.find("name=\"" + name + "\"") != std::string::npos) return p.content;
  }
  return "<none>";
}

// What the screen keeps of each line written: a bar drawn over a line would
// leave its characters there.
std::string screenLines(const std::string& text) {
  std::string lines;
  for (size_t from = 0; from <= text.size();) {
    const size_t end = std::min(text.find('\n', from), text.size());
    lines += kit::testing::lastScreenLine(text.substr(from, end - from));
    if (end < text.size()) lines += '\n';
    from = end + 1;
  }
  return lines;
}

// On a terminal a bar over the parts stays up through each upload and is
// off the screen for every -progress line; a pipe gets the lines alone.
TEST(TranscribeTool, ShowsAProgressBarOverThePartsOnlyOnATerminal) {
  KIT_SKIP_UNDER_WINE("Wine's console draws on the terminal in escape sequences of its own");
  if (!haveFFmpeg()) GTEST_SKIP() << "ffmpeg not on PATH";
  Session s;
  s.service.answer = [](const Received&, size_t i) { return Reply{200, partSRT(i % 3 + 1)}; };
  s.dir.write("talk.wav", toneWav(13 * kMinute));
  const auto piped = s.run({"-input=talk.wav", "-output=piped.srt", "-progress", "-jobs=1"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err.find('\r'), std::string::npos);

  // Another folder for the parts, so that nothing is resumed from the first run.
  const auto shown = s.run(
      {"-input=talk.wav", "-output=shown.srt", "-progress", "-jobs=1", "-tmp", s.dir.file("tmp2")},
      {}, true);
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(s.dir.read("shown.srt"), s.dir.read("piped.srt"));
  EXPECT_NE(shown.err.find("part_001.wav\n\rparts 0/3 [....................]"), std::string::npos)
      << shown.err;
  EXPECT_NE(shown.err.find("part_003.wav\n\rparts 2/3 [#############.......] "), std::string::npos)
      << shown.err;
  // The progress lines' times differ from run to run; the lines do not.
  const auto inFolder = [&](const std::string& folder) {
    return std::regex_replace(withoutMeasures(piped.err), std::regex("kept in .*\n$"),
                              "kept in " + folder + "\n");
  };
  EXPECT_EQ(withoutMeasures(screenLines(shown.err)), inFolder(shownPath(s.dir.file("tmp2"))));

  const auto quiet = s.run({"-input=talk.wav", "-output=quiet.srt", "-progress", "-quiet",
                            "-jobs=1", "-tmp", s.dir.file("tmp3")},
                           {}, true);
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(withoutMeasures(quiet.err), inFolder(shownPath(s.dir.file("tmp3"))));
}

TEST(TranscribeTool, JoinsThePartsIntoOneShiftedAndRenumberedSRT) {
  if (!haveFFmpeg()) GTEST_SKIP() << "ffmpeg not on PATH";
  Session s;
  s.service.answer = [](const Received&, size_t i) { return Reply{200, partSRT(i + 1)}; };
  s.dir.write("talk.wav", toneWav(13 * kMinute));
  // One part at a time, so that the fake answers the parts in order.
  const auto run =
      s.run({"-input=talk.wav", "-output=talk.srt", "-progress", "-language=en", "-jobs=1"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(withoutMeasures(run.err),
            "transcribing 1/3: part_001.wav\ndone 1/3\n"
            "transcribing 2/3: part_002.wav\ndone 2/3\n"
            "transcribing 3/3: part_003.wav\ndone 3/3\n"
            "3 WAV parts, <size>, kept in " +
                shownPath(s.tmp) + "\n");
  EXPECT_TRUE(std::regex_search(
      run.err, std::regex(R"(done 2/3 \([0-9.ms]+ elapsed, about [0-9ms]+ left\)\n)")))
      << run.err;
  EXPECT_TRUE(std::regex_search(run.err, std::regex(R"(done 3/3 \([0-9.ms]+ elapsed\)\n)")))
      << run.err;
  // 13 minutes of 16-bit sound at 8000 frames per second, and three headers.
  EXPECT_TRUE(run.err.ends_with("\n3 WAV parts, 12.5 MB, kept in " + shownPath(s.tmp) + "\n"))
      << run.err;
  EXPECT_EQ(
      s.dir.read("talk.srt"),
      "1\n00:00:01,000 --> 00:00:02,500\nPart 1\n\n2\n00:00:03,000 --> 00:00:04,000\nmore\n\n"
      "3\n00:06:01,000 --> 00:06:02,500\nPart 2\n\n4\n00:06:03,000 --> 00:06:04,000\nmore\n\n"
      "5\n00:12:01,000 --> 00:12:02,500\nPart 3\n\n6\n00:12:03,000 --> 00:12:04,000\nmore\n\n");
  const auto requests = s.service.received();
  ASSERT_EQ(requests.size(), 3u);
  for (const Received& r : requests) {
    EXPECT_EQ(r.header("Authorization"), "Bearer sk-file-key");
    EXPECT_EQ(field(r, "model"), "whisper-1");
    EXPECT_EQ(field(r, "response_format"), "srt");
    EXPECT_EQ(field(r, "language"), "en");
    EXPECT_TRUE(field(r, "file").starts_with("ID3") ||
                static_cast<unsigned char>(field(r, "file")[0]) == 0xFF);
  }
  for (int n = 1; n <= 3; n++) {
    EXPECT_TRUE(base::pathExists(fmt::format("{}/part_{:03}.wav", s.tmp, n)));
    EXPECT_FALSE(base::pathExists(fmt::format("{}/part_{:03}.mp3", s.tmp, n)));
  }
}

// Silence is judged against the recording's loudest frame: a quiet
// recording is speech; a run that sends nothing fails, every part skipped
// told with or without -progress.
TEST(TranscribeTool, JudgesSilenceByTheRecordingAndFailsWhenNothingIsSent) {
  if (!haveFFmpeg()) GTEST_SKIP() << "ffmpeg not on PATH";
  const auto tone = [](int64_t frames, int level) {
    std::string data;
    for (int64_t i = 0; i < frames; i++)
      data += kit::testing::sample(16, i % 16 < 8 ? level : -level);
    return data;
  };
  const struct {
    const char* name;
    std::string wav;
    size_t sent;
    std::string err;  // "<tmp>" for the folder of parts
  } cases[] = {
      {"peak at -48 dBFS", kit::testing::wavFile(1, 8000, 16, tone(2 * kSecond, 130)), 1,
       "1 WAV part, 0.0 MB, kept in <tmp>\n"},
      {"digital silence", kit::testing::wavFile(1, 8000, 16, tone(2 * kSecond, 0)), 0,
       "skipping silent segment 1 (2s)\n"
       "nothing to transcribe: every part of talk.wav is silent or too short\n"},
      {"too short", toneWav(400), 0,
       "skipping short segment 1 (50ms)\n"
       "nothing to transcribe: every part of talk.wav is silent or too short\n"},
      {"no frames", kit::testing::wavFile(1, 8000, 16, ""), 0,
       "nothing to transcribe: every part of talk.wav is silent or too short\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    s.service.answer = [](const Received&, size_t) { return Reply{200, partSRT(1)}; };
    s.dir.write("talk.wav", c.wav);
    s.dir.write("out.srt", "old");
    const auto run = s.run({"-input", "talk.wav"});
    EXPECT_EQ(run.status, c.sent > 0 ? 0 : 1);
    EXPECT_EQ(run.err, std::regex_replace(c.err, std::regex("<tmp>"), shownPath(s.tmp)));
    EXPECT_EQ(s.service.received().size(), c.sent);
    EXPECT_EQ(s.dir.read("out.srt") == "old", c.sent == 0);
  }
}

TEST(TranscribeTool, AFailingPartEndsTheRunWithoutOutput) {
  if (!haveFFmpeg()) GTEST_SKIP() << "ffmpeg not on PATH";
  Session s;
  s.service.answer = [](const Received&, size_t i) {
    return i == 1 ? Reply{500, "boom for sk-file-key"} : Reply{200, partSRT(i + 1)};
  };
  s.dir.write("talk.wav", toneWav(13 * kMinute));
  const auto run = s.run({"-input=talk.wav", "-jobs=1", "-retries=1"});
  EXPECT_EQ(run.status, 1);
  // The key the service echoed is not shown.
  EXPECT_EQ(run.err, "transcribe " + shownPath(s.tmp + "/part_002.wav") +
                         ": openai: 500 Internal Server Error: boom for [redacted]\n");
  EXPECT_FALSE(base::pathExists(s.dir.file("out.srt")));
  for (int n = 1; n <= 3; n++) {
    EXPECT_TRUE(base::pathExists(fmt::format("{}/part_{:03}.wav", s.tmp, n)));
  }
  EXPECT_FALSE(base::pathExists(s.tmp + "/part_001.mp3"));
  EXPECT_FALSE(base::pathExists(s.tmp + "/part_002.mp3"));
}

TEST(TranscribeTool, ReportsWhatStopsTheRun) {
  Session s;
  s.dir.write("talk.wav", toneWav(8000));
  s.dir.write("talk.flac", "x");
  const std::string emptyPath = s.dir.file("no-programs");
  ASSERT_TRUE(base::makeDirs(emptyPath));
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::optional<std::string>> env;
    std::string err;
  } cases[] = {
      {"no ffmpeg on the search path",
       {"-input=talk.wav"},
       {{"PATH", emptyPath}},
       "convert " + shownPath(s.tmp + "/part_001.wav") +
           ": ffmpeg not found: exec: \"ffmpeg\": executable file not found in $PATH\n"},
      {"no key",
       {"-input=talk.wav", "-key-file", s.dir.file("absent")},
       {},
       "failed to read API key: open " + shownPath(s.dir.file("absent")) +
           ": no such file or directory; the key is looked for in OPENAI_API_KEY, then in the "
           "key file " +
           shownPath(s.dir.file("absent")) + " (-key-file)\n"},
      {"a key file that is a device",
       {"-input=talk.wav", "-key-file", "/dev/zero"},
       {},
       "failed to read API key: read " + shownPath("/dev/zero") +
           ": not a regular file; the key is looked for in OPENAI_API_KEY, then in the key file " +
           shownPath("/dev/zero") + " (-key-file)\n"},
      {"a -tmp folder that cannot be made",
       {"-input=talk.wav", "-tmp", s.dir.file("key/parts")},
       {},
       "unusable temporary folder: mkdir " + shownPath(s.dir.file("key")) +
           ": not a directory; choose another with -tmp\n"},
      {"an input only ffmpeg could read, without ffmpeg",
       {"-input=talk.flac"},
       {{"PATH", emptyPath}},
       "split failed: unsupported audio format: .flac\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = s.run(c.args, c.env);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_FALSE(base::pathExists(s.dir.file("out.srt")));
  }
}

// Before the recording is split or a part is sent, and leaving nothing.
TEST(TranscribeTool, AnOutputOrFolderThatCannotBeWrittenStopsTheRunBeforeAnyUpload) {
  Session s;
  s.dir.write("talk.wav", toneWav(8000));
  ASSERT_TRUE(base::makeDirs(s.dir.file("taken.srt")));
  const std::map<std::string, std::optional<std::string>> key = {{"OPENAI_API_KEY", "sk-env"}};
  const std::pair<std::string, std::string> cases[] = {
      {"missing/out.srt", "write output: open missing/out.srt: no such file or directory\n"},
      {"taken.srt", "write output: open taken.srt: is a directory\n"},
  };
  for (const auto& [output, message] : cases) {
    SCOPED_TRACE(output);
    const auto run = s.run({"-input=talk.wav", "-output", output}, key);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, message);
  }
  // No new file or folder can be made in /sys, whoever runs the test.
  const auto sysOutput = s.run({"-input=talk.wav", "-output=/sys/out.srt"}, key);
  EXPECT_EQ(sysOutput.status, 1);
  EXPECT_TRUE(sysOutput.err.starts_with("write output: open " + shownPath("/sys/out.srt") + ": "))
      << sysOutput.err;
  const auto sysTmp = s.run({"-input=talk.wav", "-tmp=/sys/transcribe-parts"}, key);
  EXPECT_EQ(sysTmp.status, 1);
  EXPECT_TRUE(sysTmp.err.starts_with("unusable temporary folder: mkdir " +
                                     shownPath("/sys/transcribe-parts") + ": "))
      << sysTmp.err;
  EXPECT_TRUE(sysTmp.err.ends_with("; choose another with -tmp\n")) << sysTmp.err;

  EXPECT_TRUE(s.service.received().empty());
  EXPECT_EQ(folderNames(s.dir.path),
            (std::vector<std::string>{"key", "systmp", "taken.srt", "talk.wav"}));
}

// Parts finish out of order; the lines, shown in order, tell the time of
// the run as they appear.
TEST(TranscribeTool, TheElapsedTimeOfSeveralJobsNeverGoesBack) {
  if (!haveFFmpeg()) GTEST_SKIP() << "ffmpeg not on PATH";
  Session s;
  s.dir.write("talk.wav", toneWav(13 * kMinute));  // parts of 6, 6 and 1 minutes
  // Once all three are in, the last and shortest part is answered first.
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<size_t> sizes;
  s.service.answer = [&](const Received& r, size_t i) {
    std::unique_lock lock(mutex);
    sizes.push_back(r.body.size());
    arrived.notify_all();
    arrived.wait_for(lock, std::chrono::seconds(30), [&] { return sizes.size() == 3; });
    const bool shortest = r.body.size() == *std::min_element(sizes.begin(), sizes.end());
    lock.unlock();
    if (!shortest) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return Reply{200, partSRT(i + 1)};
  };
  const auto run = s.run({"-input=talk.wav", "-progress", "-jobs=3"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<base::Duration> elapsed;
  const std::regex done(R"(done \d/3 \(([0-9hms.]+) elapsed)");
  for (std::sregex_iterator it(run.err.begin(), run.err.end(), done), end; it != end; ++it) {
    elapsed.push_back(*base::parseDuration((*it)[1].str()));
  }
  ASSERT_EQ(elapsed.size(), 3u) << run.err;
  EXPECT_TRUE(std::is_sorted(elapsed.begin(), elapsed.end())) << run.err;
  EXPECT_GE(elapsed.back(), std::chrono::milliseconds(1500)) << run.err;
}

TEST(TranscribeTool, KeepsDigitsSaidInACueAndOneBlankLineBetweenParts) {
  if (!haveFFmpeg()) GTEST_SKIP() << "ffmpeg not on PATH";
  Session s;
  // The service's text may end without a blank line; a cue may say a number.
  s.service.answer = [](const Received&, size_t i) {
    return Reply{200, fmt::format("1\n00:00:01,000 --> 00:00:02,000\n{}\n", 41 + i)};
  };
  s.dir.write("talk.wav", toneWav(7 * kMinute));  // parts of 6 and 1 minutes
  const auto run = s.run({"-input=talk.wav", "-jobs=1"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(s.dir.read("out.srt"),
            "1\n00:00:01,000 --> 00:00:02,000\n41\n\n"
            "2\n00:06:01,000 --> 00:06:02,000\n42\n");
}

// Whatever way the input comes to be where a file of the run is written,
// the run stops before writing it, and the input stays whole.
TEST(TranscribeTool, NeverWritesOverItsInput) {
  if (!haveFFmpeg()) GTEST_SKIP() << "ffmpeg not on PATH";
  Session s;
  ASSERT_TRUE(base::makeDirs(s.tmp));
  makeMP3(s.tmp + "/part_001.mp3", "2");
  const std::string mp3 = s.dir.read(s.tmp + "/part_001.mp3");
  ASSERT_EQ(::link((s.tmp + "/part_001.mp3").c_str(), s.dir.file("linked.mp3").c_str()), 0);
  s.dir.write("talk.wav", toneWav(8000));
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string err;
  } cases[] = {
      {"an MP3 input where its first part's MP3 goes",
       {"-input", s.tmp + "/part_001.mp3"},
       s.tmp + "/part_001.mp3",
       "convert " + shownPath(s.tmp + "/part_001.wav") + ": " + shownPath(s.tmp + "/part_001.mp3") +
           " is the input file; choose another -tmp folder\n"},
      {"an input linked there",
       {"-input", "linked.mp3"},
       s.dir.file("linked.mp3"),
       "convert " + shownPath(s.tmp + "/part_001.wav") + ": " + shownPath(s.tmp + "/part_001.mp3") +
           " is the input file; choose another -tmp folder\n"},
      {"the output named as the input",
       {"-input", "talk.wav", "-output", "./talk.wav"},
       s.dir.file("talk.wav"),
       "write output: ./talk.wav is the input file; choose another -output\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = s.dir.read(c.input);
    const auto run = s.run(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(s.dir.read(c.input), before);
  }
  EXPECT_EQ(s.dir.read(s.tmp + "/part_001.mp3"), mp3);
  EXPECT_TRUE(s.service.received().empty());
}

TEST(TranscribeTool, NeverWritesThroughALinkAtAPartsName) {
  KIT_SKIP_UNDER_WINE("Wine shows a Linux symbolic link as the file it leads to");
  if (!haveFFmpeg()) GTEST_SKIP() << "ffmpeg not on PATH";
  Session s;
  s.service.answer = [](const Received&, size_t) { return Reply{200, partSRT(1)}; };
  ASSERT_TRUE(base::makeDirs(s.tmp));
  s.dir.write("precious.txt", "mine");
  ASSERT_EQ(::symlink(s.dir.file("precious.txt").c_str(), (s.tmp + "/part_001.mp3").c_str()), 0);
  s.dir.write("talk.wav", toneWav(2 * kSecond));
  const auto run = s.run({"-input=talk.wav"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(s.dir.read("precious.txt"), "mine");
  EXPECT_EQ(s.service.received().size(), 1u);
  EXPECT_FALSE(base::pathExists(s.tmp + "/part_001.mp3"));
}

TEST(TranscribeTool, TheDefaultTemporaryFolderIsPrivateWithAFolderPerInput) {
  KIT_SKIP_UNDER_WINE("the folder's privacy is in Unix modes and owners");
  Session s;
  s.namedTmp = false;
  s.dir.write("a.wav", toneWav(400));  // 50 ms: one part, skipped, no converter needed
  s.dir.write("b.wav", toneWav(480));
  // Each user has a folder of their own; one that somebody else made under
  // another name stands in nobody's way.
  const std::string root = s.systemTmp + "/transcribe-" + std::to_string(::getuid());
  ASSERT_EQ(::mkdir((s.systemTmp + "/transcribe").c_str(), 0700), 0);
  ASSERT_EQ(::chmod((s.systemTmp + "/transcribe").c_str(), 0777), 0);
  std::vector<std::string> inputFolders;
  // A rerun on the same input finds its folder; another input has its own.
  const std::pair<const char*, size_t> runs[] = {{"a.wav", 1}, {"b.wav", 2}, {"a.wav", 2}};
  for (const auto& [input, folders] : runs) {
    SCOPED_TRACE(input);
    const auto run = s.run({"-input", input}, {{"OPENAI_API_KEY", "sk-env"}});
    ASSERT_TRUE(run.err.ends_with(" is silent or too short\n")) << run.err;
    EXPECT_EQ(modeOf(root) & 077, 0u);
    inputFolders = folderNames(root);
    EXPECT_EQ(inputFolders.size(), folders);
    for (const std::string& name : inputFolders) {
      const std::string folder = base::joinPath(root, name);
      EXPECT_EQ(modeOf(folder) & 077, 0u);
      EXPECT_EQ(folderNames(folder), (std::vector<std::string>{"part_001.wav", "transcribe.lock"}));
    }
  }
  ASSERT_EQ(inputFolders.size(), 2u);
  using kit::testing::readWav;
  const std::string aPart = readWav(s.dir.file("a.wav")).frames;
  const std::string bPart = readWav(s.dir.file("b.wav")).frames;
  const std::string first = readWav(root + "/" + inputFolders[0] + "/part_001.wav").frames;
  const std::string second = readWav(root + "/" + inputFolders[1] + "/part_001.wav").frames;
  EXPECT_TRUE((first == aPart && second == bPart) || (first == bPart && second == aPart));
}

TEST(TranscribeTool, RefusesADefaultTemporaryFolderOthersCouldTamperWith) {
  KIT_SKIP_UNDER_WINE("the folder's privacy is in Unix modes, links and owners");
  Session s;
  s.namedTmp = false;
  s.dir.write("talk.wav", toneWav(400));
  const std::string root = s.systemTmp + "/transcribe-" + std::to_string(::getuid());
  const struct {
    const char* name;
    std::function<bool()> plant;  // false: cannot be set up here
    std::string err;
  } cases[] = {
      {"writable by all",
       [&] { return ::mkdir(root.c_str(), 0700) == 0 && ::chmod(root.c_str(), 0777) == 0; },
       root + " is writable by group or others (mode 0777)"},
      {"a link to another folder", [&] { return ::symlink(s.dir.path.c_str(), root.c_str()) == 0; },
       root + " is not a folder"},
      {"another user's",
       [&] {
         return ::mkdir(root.c_str(), 0700) == 0 && ::geteuid() == 0 &&
                ::chown(root.c_str(), 65534, 65534) == 0;
       },
       root + " belongs to another user (uid 65534)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(s.systemTmp);
    ASSERT_TRUE(base::makeDirs(s.systemTmp));
    if (!c.plant()) continue;
    const auto run = s.run({"-input", "talk.wav"}, {{"OPENAI_API_KEY", "sk-env"}});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "unusable temporary folder: " + c.err + "; choose one with -tmp\n");
    EXPECT_FALSE(base::pathExists(s.dir.file("out.srt")));
  }
  EXPECT_EQ(folderNames(s.dir.path), (std::vector<std::string>{"key", "systmp", "talk.wav"}));
}

// A converted part that cannot be opened is named once, by the open error.
TEST(TranscribeTool, AConvertedPartThatCannotBeOpenedIsNamedOnce) {
  Session s;
  const std::string bin = s.dir.file("bin");
  ASSERT_TRUE(base::makeDirs(bin));
  s.dir.write("bin/ffmpeg",
              "#!/bin/sh\nfor last; do :; done\nrm -f \"$last\"\nln -s nowhere \"$last\"\n");
  ASSERT_EQ(::chmod((bin + "/ffmpeg").c_str(), 0755), 0);
  s.dir.write("talk.wav", toneWav(8000));
  const char* path = std::getenv("PATH");
  const auto run = s.run({"-input=talk.wav"}, {{"PATH", bin + ":" + (path ? path : "")}});
  EXPECT_EQ(run.status, 1);
  const std::string mp3 = shownPath(s.tmp + "/part_001.mp3");
  EXPECT_EQ(run.err, "transcribe " + shownPath(s.tmp + "/part_001.wav") + ": open " + mp3 +
                         ": no such file or directory\n");
  EXPECT_FALSE(run.err.contains("open " + mp3 + ": open")) << run.err;
}

// The converter gets only what it needs from the environment: no key, by
// whatever name, and no address that carries a password.
TEST(TranscribeTool, TheConverterSeesNoSecrets) {
  Session s;
  const std::string bin = s.dir.file("bin");
  ASSERT_TRUE(base::makeDirs(bin));
  s.dir.write("bin/ffmpeg", "#!/bin/sh\nenv > '" + s.dir.file("env") + "'\nexit 1\n");
  ASSERT_EQ(::chmod((bin + "/ffmpeg").c_str(), 0755), 0);
  s.dir.write("talk.wav", toneWav(8000));
  const char* path = std::getenv("PATH");
  const auto run =
      s.run({"-input=talk.wav"}, {{"PATH", bin + ":" + (path ? path : "")},
                                  {"LANG", "C.UTF-8"},
                                  {"ELEVENLABS_API_KEY", "sk-eleven"},
                                  {"DEPLOY_TOKEN", "tok"},
                                  {"OPENAI_BASE_URL", "http://user:hunter2@127.0.0.1:9/v1"},
                                  {"GITHUB_PAT", "ghp-pat"},
                                  {"DATABASE_URL", "postgres://db:dbpass@host/db"},
                                  {"GOOGLE_CREDENTIALS", "creds"}});
  EXPECT_EQ(run.status, 1);
  const std::string env = s.dir.read("env");
  // (Under Wine the converter's environment is what Wine makes of a
  // Windows one for a Linux program.)
  if (kit::testing::windowsBinDir().empty()) {
    EXPECT_NE(env.find("PATH=" + bin + ":"), std::string::npos) << env;
    EXPECT_NE(env.find("LANG=C.UTF-8\n"), std::string::npos) << env;
  }
  // The key read from the key file is kept in this process's environment.
  for (const char* secret :
       {"sk-file-key", "sk-eleven", "DEPLOY_TOKEN", "hunter2", "ghp-pat", "dbpass", "creds"}) {
    EXPECT_EQ(env.find(secret), std::string::npos) << secret;
  }
}

TEST(TranscribeTool, WithoutAnInputPrintsTheUsage) {
  const auto run = runTool("transcribe", {});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.starts_with("Usage of " + kit::testing::invokedAs("transcribe") + ":\n"))
      << run.err;
  EXPECT_NE(run.err.find("  -progress\n    \tshow progress while transcribing\n"),
            std::string::npos);
  EXPECT_NE(run.err.find("(default \"out.srt\")"), std::string::npos);
}

// Sound without pauses whose loudness changes every 6 minutes, so that no
// two parts hold the same audio.
std::string partsWav(int64_t minutes) {
  std::string data;
  for (int64_t i = 0; i < minutes * kMinute; i++) {
    const int level = 3000 + 500 * static_cast<int>(i / (6 * kMinute));
    data += kit::testing::sample(16, i % 16 < 8 ? level : -level);
  }
  return kit::testing::wavFile(1, 8000, 16, data);
}

// An answer that depends only on the uploaded audio, whatever the order of
// the uploads: one cue naming a checksum of the file part.
Reply srtOfAudio(const Received& r) {
  const std::string audio = field(r, "file");
  return Reply{200, fmt::format("1\n00:00:01,000 --> 00:00:02,000\naudio {:016x}\n\n",
                                std::hash<std::string>()(audio))};
}

TEST(TranscribeTool, PassingFaultsLeaveTheTranscriptOfACleanRun) {
  if (!haveFFmpeg()) GTEST_SKIP() << "ffmpeg not on PATH";
  Session s;
  s.service.answer = [](const Received& r, size_t) { return srtOfAudio(r); };
  s.dir.write("talk.wav", partsWav(25));  // 5 parts
  ASSERT_EQ(s.run({"-input=talk.wav", "-output=clean.srt"}).status, 0);
  ASSERT_EQ(s.service.received().size(), 5u);

  kit::testing::FaultMix mix{.seed = 3, .rate = 0.6, .stall = std::chrono::milliseconds(3000)};
  for (const int run : {1, 2, 3}) {
    SCOPED_TRACE(run);
    s.service.injectFaults(mix);
    // A folder of its own, so that no kept transcript is taken.
    s.tmp = s.dir.file(fmt::format("tmp{}", run));
    const std::string out = fmt::format("faulty{}.srt", run);
    const auto faulty =
        s.run({"-input=talk.wav", "-output=" + out}, {{"KIT_TEST_NO_PROGRESS_SECONDS", "1"}});
    ASSERT_EQ(faulty.status, 0) << faulty.err;
    EXPECT_EQ(s.dir.read(out), s.dir.read("clean.srt"));
    EXPECT_TRUE(faulty.err.contains("; trying again in ")) << faulty.err;
    mix.seed += 100;
  }
  const auto sent = s.service.faultsSent();
  for (const char* kind : {"429 Retry-After", "429", "500", "503", "reset", "cut", "stall"}) {
    EXPECT_GT(sent.count(kind), 0u) << kind;
  }
}

TEST(TranscribeTool, AStalledServiceFailsThePartAfterTheAttempts) {
  if (!haveFFmpeg()) GTEST_SKIP() << "ffmpeg not on PATH";
  Session s;
  s.service.answer = [](const Received&, size_t) {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    return Reply{200, partSRT(1)};
  };
  s.dir.write("talk.wav", toneWav(2 * kSecond));
  const auto run =
      s.run({"-input=talk.wav", "-retries=2"}, {{"KIT_TEST_NO_PROGRESS_SECONDS", "1"}});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(s.service.received().size(), 2u);
  EXPECT_TRUE(run.err.contains(" (attempt 2 of 2)\n")) << run.err;
  EXPECT_TRUE(run.err.ends_with("\": nothing sent or received for 1s\n")) << run.err;
  EXPECT_TRUE(run.err.contains("\ntranscribe " + shownPath(s.tmp + "/part_001.wav") + ": POST "))
      << run.err;
  EXPECT_FALSE(base::pathExists(s.dir.file("out.srt")));
}

TEST(TranscribeTool, ARunAfterAFailureUploadsOnlyThePartsWithoutATranscript) {
  if (!haveFFmpeg()) GTEST_SKIP() << "ffmpeg not on PATH";
  Session s;
  s.dir.write("talk.wav", partsWav(25));  // 5 parts
  // A clean run elsewhere, for the transcript to expect.
  s.service.answer = [](const Received& r, size_t) { return srtOfAudio(r); };
  const std::string tmp = s.tmp;
  s.tmp = s.dir.file("clean-tmp");
  ASSERT_EQ(s.run({"-input=talk.wav", "-output=clean.srt"}).status, 0);
  s.tmp = tmp;

  // Part 3 of 5 is refused: parts 1 and 2 keep their transcripts.
  s.service.answer = [](const Received& r, size_t i) {
    return i == 7 ? Reply{400, "no"} : srtOfAudio(r);
  };
  const auto failed = s.run({"-input=talk.wav", "-jobs=1"});
  ASSERT_EQ(failed.status, 1);
  ASSERT_EQ(s.service.received().size(), 8u);

  s.service.answer = [](const Received& r, size_t) { return srtOfAudio(r); };
  const auto resumed = s.run({"-input=talk.wav", "-progress"});
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_EQ(s.service.received().size(), 11u);  // parts 3, 4 and 5
  EXPECT_EQ(s.dir.read("out.srt"), s.dir.read("clean.srt"));
  EXPECT_TRUE(resumed.err.starts_with("resuming: 2 of 5 parts already transcribed in " +
                                      shownPath(s.tmp) +
                                      "; uploading 3\ntranscribing 1/5: part_001.wav\nkept 1/5: "
                                      "part_001."))
      << resumed.err;
  // The lines of one part at a time, though three are sent at once.
  std::string lines;
  for (int n = 1; n <= 5; n++) {
    lines += fmt::format("transcribing {}/5: part_{:03}.wav\n", n, n);
    lines += n <= 2 ? fmt::format("kept {}/5: part_{:03}.\n", n, n) : fmt::format("done {}/5\n", n);
  }
  lines += "5 WAV parts, <size>, kept in " + shownPath(s.tmp) + "\n";
  std::string shown = resumed.err.substr(resumed.err.find('\n') + 1);
  for (size_t at; (at = shown.find(".srt")) != std::string::npos;) {
    shown.erase(shown.rfind('.', at - 1) + 1, at + 4 - shown.rfind('.', at - 1) - 1);
  }
  EXPECT_EQ(withoutMeasures(shown), lines);

  // Another language is another transcript: every part is sent again.
  ASSERT_EQ(s.run({"-input=talk.wav", "-language=fr"}).status, 0);
  EXPECT_EQ(s.service.received().size(), 16u);
}

}  // namespace

namespace {

// "hh:mm:ss.mmm" of a count of frames at 8000 per second.
std::string vttTime(int64_t frames) {
  const int64_t ms = frames / 8;
  return fmt::format("{:02}:{:02}:{:02}.{:03}", ms / 3'600'000, ms / 60'000 % 60, ms / 1000 % 60,
                     ms % 1000);
}

TEST(TranscribeTool, AVideoBecomesWebVTTAndASilentPartIsNeverSent) {
  if (!haveFFmpeg()) GTEST_SKIP() << "ffmpeg not on PATH";
  Session s;
  s.service.answer = [](const Received&, size_t i) {
    return Reply{
        200, fmt::format("1\n00:00:01,000 --> 00:00:02,000\nSaid in request {} & more\n", i + 1)};
  };
  // 4.5 minutes of a voice, then silence for longer than a part may last,
  // then a voice again, under a still picture. The first part ends in the
  // silence's first second; a pause ends one part at most, so the second is
  // cut after the longest a part may be (6 minutes), all of it silence.
  const auto made = base::runProgram(
      *base::lookPath("ffmpeg"),
      {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", "color=c=gray:s=64x64:r=1:d=700",
       "-f", "lavfi", "-i",
       "aevalsrc=exprs='if(between(t,270,640),0,0.3*sin(2*PI*140*t)*(0.6+0.4*sin(2*PI*4*t)))'"
       ":s=8000:d=700",
       "-c:v", "mpeg4", "-c:a", "aac", "-shortest", s.dir.file("talk.mp4")},
      base::ChildOutput::Capture);
  ASSERT_FALSE(made.error) << made.output;

  const auto run = s.run({"-input=talk.mp4", "-output=talk.vtt", "-progress", "-jobs=1"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(withoutMeasures(run.err),
            "transcribing 1/3: part_001.wav\ndone 1/3\n"
            "transcribing 2/3: part_002.wav\nskipping silent segment 2 (6m0s)\n"
            "transcribing 3/3: part_003.wav\ndone 3/3\n"
            "3 WAV parts, <size>, kept in " +
                shownPath(s.tmp) + "\n");
  ASSERT_EQ(s.service.received().size(), 2u);

  // Part three starts where the first two end, frame for frame.
  const int64_t third =
      static_cast<int64_t>(kit::testing::readWav(s.tmp + "/part_001.wav").frames.size() / 2 +
                           kit::testing::readWav(s.tmp + "/part_002.wav").frames.size() / 2);
  EXPECT_NEAR(static_cast<double>(third) / 8000, 270.5 + 360, 1);
  EXPECT_EQ(s.dir.read("talk.vtt"),
            "WEBVTT\n\n1\n00:00:01.000 --> 00:00:02.000\nSaid in request 1 &amp; more\n\n"
            "2\n" +
                vttTime(third + 8000) + " --> " + vttTime(third + 16000) +
                "\nSaid in request 2 &amp; more\n");
}

}  // namespace

namespace {

// The transcripts kept in a folder, by name.
std::vector<std::string> keptTranscripts(const std::string& dir) {
  std::vector<std::string> kept;
  for (const std::string& name : folderNames(dir)) {
    if (name.ends_with(".srt")) kept.push_back(dir + "/" + name);
  }
  return kept;
}

TEST(TranscribeTool, AnAnswerThatIsNoTranscriptFailsThePartAndIsNeverKept) {
  if (!haveFFmpeg()) GTEST_SKIP() << "ffmpeg not on PATH";
  const std::string page = "<!DOCTYPE html><html>Sign in to the network</html>";
  const struct {
    const char* name;
    Reply reply;
    std::string error;  // after "transcribe <part>: "
  } cases[] = {
      {"a portal's page",
       {200, page, "text/html"},
       "openai: not a transcript: text/html - " + page},
      {"a page sent as text", {200, page, "text/plain"}, "not SRT: \"" + page.substr(0, 80) + "\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    s.dir.write("talk.wav", toneWav(2 * kSecond));
    s.service.answer = [&](const Received&, size_t) { return c.reply; };
    const auto failed = s.run({"-input=talk.wav"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err,
              "transcribe " + shownPath(s.tmp + "/part_001.wav") + ": " + c.error + "\n");
    EXPECT_FALSE(base::pathExists(s.dir.file("out.srt")));
    EXPECT_EQ(keptTranscripts(s.tmp), std::vector<std::string>{});

    // The healthy service is asked again.
    s.service.answer = [](const Received&, size_t) { return Reply{200, partSRT(1)}; };
    const auto healthy = s.run({"-input=talk.wav"});
    ASSERT_EQ(healthy.status, 0) << healthy.err;
    EXPECT_EQ(s.service.received().size(), 2u);
    EXPECT_EQ(s.dir.read("out.srt"),
              "1\n00:00:01,000 --> 00:00:02,500\nPart 1\n\n2\n"
              "00:00:03,000 --> 00:00:04,000\nmore\n\n");
  }
}

// In a folder others may write, what has a kept transcript's name (computable
// from the parts) is taken only when this user kept it there.
TEST(TranscribeTool, TakesOnlyTheKeptTranscriptsOfItsOwnUser) {
  KIT_SKIP_UNDER_WINE("the cases are Unix links, modes and owners");
  if (!haveFFmpeg()) GTEST_SKIP() << "ffmpeg not on PATH";
  const std::string secretSRT = "1\n00:00:01,000 --> 00:00:02,000\nthe victim's secret\n";
  const struct {
    const char* name;
    std::function<void(const std::string& kept, const std::string& secret)> plant;
    std::string why;  // with "{}" for the kept transcript's path
    bool asRoot = false;
  } cases[] = {
      {"a link",
       [](const std::string& kept, const std::string& secret) {
         ASSERT_EQ(::symlink(secret.c_str(), kept.c_str()), 0);
       },
       "open {}: is a symbolic link"},
      {"a hard link",
       [](const std::string& kept, const std::string& secret) {
         ASSERT_EQ(::link(secret.c_str(), kept.c_str()), 0);
       },
       "{} has other names"},
      {"another user's file",
       [&](const std::string& kept, const std::string&) {
         ASSERT_TRUE(base::writeFile(kept, secretSRT));
         ASSERT_EQ(::chown(kept.c_str(), 65534, 65534), 0);
       },
       "{} belongs to another user (uid 65534)", true},
      {"a page an older run kept",
       [](const std::string& kept, const std::string&) {
         ASSERT_TRUE(base::writeFile(kept, "<html>Sign in</html>", 0600));
       },
       "{}: not SRT: \"<html>Sign in</html>\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.asRoot && ::geteuid() != 0) {
      std::cerr << "skipping \"" << c.name << "\": a file of another user needs root\n";
      continue;
    }
    Session s;
    s.dir.write("talk.wav", toneWav(2 * kSecond));
    s.service.answer = [](const Received&, size_t) { return Reply{200, partSRT(1)}; };
    ASSERT_EQ(s.run({"-input=talk.wav"}).status, 0);
    const auto kept = keptTranscripts(s.tmp);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(modeOf(kept[0]), 0600u);
    EXPECT_EQ(modeOf(s.tmp + "/part_001.wav"), 0600u);
    const std::string clean = s.dir.read("out.srt");

    ASSERT_TRUE(base::removeFile(kept[0]));
    const std::string secret = s.dir.write("secret.srt", secretSRT);
    c.plant(kept[0], secret);
    const auto run = s.run({"-input=talk.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.starts_with(
        "ignoring kept transcript: " + fmt::format(fmt::runtime(c.why), kept[0]) + "\n"))
        << run.err;
    EXPECT_EQ(s.service.received().size(), 2u);
    EXPECT_EQ(s.dir.read("out.srt"), clean);
    EXPECT_EQ(s.dir.read("secret.srt"), secretSRT);
  }
}

}  // namespace

namespace {

// Two runs into one folder would replace each other's parts: the second
// stops before it writes any; once the first is done, a run goes ahead.
TEST(TranscribeTool, ASecondRunInOneFolderStopsBeforeWritingAnyPart) {
  KIT_SKIP_UNDER_WINE("a lock a Linux process holds is not seen by Windows programs");
  if (!haveFFmpeg()) GTEST_SKIP() << "ffmpeg not on PATH";
  Session s;
  s.service.answer = [](const Received&, size_t) { return Reply{200, partSRT(1)}; };
  s.dir.write("talk.wav", toneWav(2 * kSecond));
  ASSERT_TRUE(base::makeDirs(s.tmp));
  {
    auto other = base::openFile(s.tmp + "/transcribe.lock", base::OpenMode::ReadWrite);
    ASSERT_TRUE(other && *other->tryLock());
    const auto run = s.run({"-input=talk.wav"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "unusable temporary folder: " + shownPath(s.tmp) +
                           " is in use by another transcribe run; wait for it or choose another "
                           "with -tmp\n");
    EXPECT_FALSE(base::pathExists(s.tmp + "/part_001.wav"));
  }
  const auto run = s.run({"-input=talk.wav"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(s.service.received().size(), 1u);
}

// A recording kept in a bucket is fetched for the run, and the transcript
// stored there once whole; a rerun finds the parts' transcripts; a missing
// recording stores nothing.
TEST(TranscribeTool, ReadsAndWritesObjectsInABucket) {
  if (!haveFFmpeg()) GTEST_SKIP() << "ffmpeg not on PATH";
  if (const auto& peer = kit::testing::sharedS3rver(); !peer.problem.empty()) {
    GTEST_SKIP() << "no S3 peer: " << peer.problem;
  }
  kit::testing::TestBucket bucket;
  const std::string prefix = fmt::format("transcribe-{}/", ::getpid());
  bucket.put(prefix + "talk.wav", toneWav(7 * kMinute));
  Session s;
  s.namedTmp = false;
  s.service.answer = [](const Received&, size_t i) { return Reply{200, partSRT(i + 1)}; };
  auto env = kit::testing::s3rverEnvironment(kit::testing::sharedS3rver());
  const auto run = s.run({"-input", bucket.url(prefix + "talk.wav"), "-output",
                          bucket.url(prefix + "talk.vtt"), "-jobs=1"},
                         env);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(s.service.received().size(), 2u);
  const auto stored = bucket.get(prefix + "talk.vtt");
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->starts_with("WEBVTT\n")) << *stored;
  EXPECT_NE(stored->find("Part 2"), std::string::npos) << *stored;
  // The copy is new each run, but the parts' folder is the object's: a rerun
  // finds their transcripts.
  const auto rerun = s.run({"-input", bucket.url(prefix + "talk.wav"), "-output",
                            bucket.url(prefix + "talk.vtt"), "-jobs=1"},
                           env);
  ASSERT_EQ(rerun.status, 0) << rerun.err;
  EXPECT_EQ(s.service.received().size(), 2u);

  const auto missing = s.run(
      {"-input", bucket.url(prefix + "absent.wav"), "-output", bucket.url(prefix + "none.srt")},
      env);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "read input: " + bucket.url(prefix + "absent.wav") + ": no such object\n");
  EXPECT_FALSE(bucket.get(prefix + "none.srt"));
}

}  // namespace
