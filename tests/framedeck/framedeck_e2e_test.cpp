// Runs the built framedeck as a user would: with the real ffmpeg on videos
// made here, and with a fake ffmpeg that streams prepared frames where
// exact pixels or ffmpeg's arguments matter.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "cmd/framedeck/frame_stream.h"
#include "cmd/framedeck/image.h"
#include "internal/base/core/media_input.h"
#include "internal/base/platform/files.h"
#include "internal/base/platform/process.h"
#include "tests/support/child_process.h"
#include "tests/support/run_tool.h"
#include "tests/support/scratch.h"
#include "tests/support/test_images.h"

namespace framedeck {
namespace {

using kit::testing::runTool;
using kit::testing::ScratchDir;
using kit::testing::solidImage;
using kit::testing::ToolOptions;
using kit::testing::ToolRun;

const std::string kOptionList =
    "  -fps int\n"
    "    \tframes per second (default 1)\n"
    "  -input string\n"
    "    \tvideo file\n"
    "  -out string\n"
    "    \tdirectory for slide images (default \"slides\")\n"
    "  -quiet\n"
    "    \tshow no progress bar\n"
    "  -threshold float\n"
    "    \tsimilarity threshold (default 0.99)\n"
    "  -version\n"
    "    \tprint the version and exit\n"
    "  -video-changes int\n"
    "    \tchanges to trigger video mode (default 5)\n"
    "  -video-window int\n"
    "    \twindow in seconds for video detection (default 15)\n";

std::string usage() {
  return "Usage of " + kit::testing::invokedAs("framedeck") + ":\n" + kOptionList;
}

// A listing as framedeck prints it, its slides' paths joined with the
// platform's separator.
std::string shownListing(std::string listing) {
  if (kit::testing::windowsBinDir().empty()) return listing;
  for (size_t at; (at = listing.find("/slide_")) != std::string::npos;) listing[at] = '\\';
  return listing;
}

std::vector<std::string> folderNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

enum class Hue { Red, Green, Blue };

// Whether a decoded slide shows mostly the given primary colour.
void expectHue(const std::string& path, Hue hue) {
  SCOPED_TRACE(path);
  const auto image = kit::testing::readPng(path);
  ASSERT_TRUE(image.has_value()) << image.error().message;
  const size_t middle =
      static_cast<size_t>(imageHeight(*image) / 2 * imageWidth(*image) + imageWidth(*image) / 2);
  for (int i = 0; i < 3; i++) {
    const uint8_t channel = image->rgb8[middle * 3 + static_cast<size_t>(i)];
    if (i == static_cast<int>(hue)) {
      EXPECT_GT(channel, 100);
    } else {
      EXPECT_LT(channel, 100);
    }
  }
}

// A video at 10 frames per second of a red slide, a green one, moving test
// pattern (its colours turning) and a blue slide, each for the seconds given.
void makeVideo(const std::string& path, const std::string (&seconds)[4]) {
  std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error"};
  const std::string sources[] = {"color=c=red:", "color=c=green:", "testsrc2=", "color=c=blue:"};
  for (int i = 0; i < 4; i++) {
    args.insert(args.end(),
                {"-f", "lavfi", "-i",
                 sources[i] + "s=160x120:r=10:d=" + seconds[i] + (i == 2 ? ",hue=h=t*97" : "")});
  }
  args.insert(args.end(), {"-filter_complex", "[0][1][2][3]concat=n=4:v=1:a=0,format=yuv420p",
                           "-c:v", "libx264", "-preset", "ultrafast", path});
  const auto made = runTool("/usr/bin/env", args);
  ASSERT_EQ(made.status, 0) << made.err;
}

// talk.mp4, 14 seconds: red until 3.5 s, green until 6.5 s, moving until
// 10.5 s, blue to the end; sampled at 1 fps: frames 0-3 red, 4-6 green, 7-10
// moving, 11-13 blue.
// slide-talk.mp4, 95.25 seconds, slides held as in a talk: red for 20.25 s,
// green for 20 s, 30 s of moving pattern and blue for 25 s; sampled at 1 fps
// (the frame shown at each whole second): frames 0-20 red, 21-40 green,
// 41-70 moving, 71-95 blue.
class RealFfmpeg : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!base::lookPath("ffmpeg")) return;
    videoDir = new ScratchDir;
    makeVideo(videoDir->file("talk.mp4"), {"3.5", "3", "4", "3.5"});
    makeVideo(videoDir->file("slide-talk.mp4"), {"20.25", "20", "30", "25"});
  }
  static void TearDownTestSuite() {
    delete videoDir;
    videoDir = nullptr;
  }
  void SetUp() override {
    if (videoDir == nullptr) GTEST_SKIP() << "ffmpeg is not on the PATH";
  }

  static ScratchDir* videoDir;
  ScratchDir dir;
};
ScratchDir* RealFfmpeg::videoDir = nullptr;

TEST_F(RealFfmpeg, ListsSlidesAndVideoRangesAndKeepsOneImagePerSlide) {
  const struct {
    const char* name;
    const char* video;
    std::vector<std::string> options;
    std::string listing;
    std::vector<Hue> slides;
  } cases[] = {
      {"default options: 30 s of moving video in a slide talk",
       "slide-talk.mp4",
       {},
       "00:00:00 - 00:00:20\tdeck/slide_0001.png\n"
       "00:00:21 - 00:00:40\tdeck/slide_0002.png\n"
       "00:00:41 - 00:01:10\tvideo0001\n"
       "00:01:11 - 00:01:35\tdeck/slide_0003.png\n",
       {Hue::Red, Hue::Green, Hue::Blue}},
      {"the manual page's example",
       "slide-talk.mp4",
       {"-fps", "2", "-video-changes", "3", "-video-window", "10"},
       "00:00:00 - 00:00:20\tdeck/slide_0001.png\n"
       "00:00:20 - 00:00:40\tdeck/slide_0002.png\n"
       "00:00:40 - 00:01:10\tvideo0001\n"
       "00:01:10 - 00:01:35\tdeck/slide_0003.png\n",
       {Hue::Red, Hue::Green, Hue::Blue}},
      {"one change within two seconds starts a video range",
       "talk.mp4",
       {"-video-changes", "1", "-video-window", "2"},
       "00:00:00 - 00:00:03\tdeck/slide_0001.png\n"
       "00:00:04 - 00:00:06\tdeck/slide_0002.png\n"
       "00:00:07 - 00:00:10\tvideo0001\n"
       "00:00:11 - 00:00:13\tdeck/slide_0003.png\n",
       {Hue::Red, Hue::Green, Hue::Blue}},
      {"no changes needed: every change starts a video range",
       "talk.mp4",
       {"-video-changes=0", "-video-window=2"},
       "00:00:00 - 00:00:03\tdeck/slide_0001.png\n"
       "00:00:04 - 00:00:06\tdeck/slide_0002.png\n"
       "00:00:07 - 00:00:10\tvideo0001\n"
       "00:00:11 - 00:00:13\tdeck/slide_0003.png\n",
       {Hue::Red, Hue::Green, Hue::Blue}},
      {"a video range still open at the end",
       "talk.mp4",
       {"-video-changes", "0"},
       "00:00:00 - 00:00:03\tdeck/slide_0001.png\n"
       "00:00:04 - 00:00:13\tvideo0001\n",
       {Hue::Red}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir.file("deck"));
    std::vector<std::string> args = {"-input", videoDir->file(c.video), "-out", "deck"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun run = runTool("framedeck", args, {.cwd = dir.path});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, shownListing(c.listing));
    std::vector<std::string> expectedFiles;
    const size_t slideCount =
        static_cast<size_t>(std::count(c.listing.begin(), c.listing.end(), '/'));
    for (size_t i = 1; i <= slideCount; i++)
      expectedFiles.push_back(fmt::format("slide_{:04}.png", i));
    EXPECT_EQ(folderNames(dir.file("deck")), expectedFiles);
    for (size_t i = 0; i < c.slides.size(); i++) {
      expectHue(dir.file(fmt::format("deck/slide_{:04}.png", i + 1)), c.slides[i]);
    }
  }
}

// One bar over the whole run, its total the frames the video's duration
// gives, appears on a terminal only and is gone before the listing; ffmpeg
// says nothing on success.
TEST_F(RealFfmpeg, ShowsOneProgressBarOverTheRunOnlyOnATerminal) {
  KIT_SKIP_UNDER_WINE("Wine's console draws on the terminal in escape sequences of its own");
  const std::vector<std::string> args{"-input", videoDir->file("talk.mp4"), "-out", "deck"};
  const ToolRun piped = runTool("framedeck", args, {.cwd = dir.path});
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err, "");

  const ToolRun shown = kit::testing::runWithErrorOnTerminal("framedeck", args, {.cwd = dir.path});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, piped.out);
  EXPECT_NE(shown.err.find("\rframes 0/14 [....................]"), std::string::npos) << shown.err;
  EXPECT_NE(shown.err.find("\rframes 14/14 [####################]"), std::string::npos)
      << shown.err;
  EXPECT_EQ(shown.err.find("sampling"), std::string::npos) << shown.err;
  EXPECT_EQ(shown.err.find("ffmpeg"), std::string::npos) << shown.err;
  EXPECT_EQ(kit::testing::lastScreenLine(shown.err), "");

  std::vector<std::string> quietArgs = args;
  quietArgs.push_back("-quiet");
  const ToolRun quiet =
      kit::testing::runWithErrorOnTerminal("framedeck", quietArgs, {.cwd = dir.path});
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.out, piped.out);
  EXPECT_EQ(quiet.err, "");
}

// A file of six frames 20 hours apart claims 100 hours: sampling writes
// the six frames it holds, not one per second of what it claims.
TEST_F(RealFfmpeg, SamplesOnlyTheFramesAVideoHolds) {
  const auto made =
      runTool("/usr/bin/env",
              {"ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
               "color=c=red:s=32x24:r=1,hue=h=n*60", "-vf", "trim=end_frame=6,setpts=N*72000/TB",
               "-fps_mode", "passthrough", "-c:v", "ffv1", dir.file("claims.mkv")});
  ASSERT_EQ(made.status, 0) << made.err;
  const ToolRun run =
      runTool("framedeck", {"-input", "claims.mkv", "-out", "deck"}, {.cwd = dir.path});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, shownListing("00:00:00 - 19:59:59\tdeck/slide_0001.png\n"
                                  "20:00:00 - 39:59:59\tdeck/slide_0002.png\n"
                                  "40:00:00 - 59:59:59\tdeck/slide_0003.png\n"
                                  "60:00:00 - 79:59:59\tdeck/slide_0004.png\n"
                                  "80:00:00 - 99:59:59\tdeck/slide_0005.png\n"
                                  "100:00:00 - 100:00:00\tdeck/slide_0006.png\n"));
  EXPECT_EQ(folderNames(dir.file("deck")).size(), 6u);
}

// ffmpeg's own words appear when it fails, after the exit status, and the
// run takes away the folder it made.
TEST_F(RealFfmpeg, FfmpegFailureIsReportedInItsOwnWords) {
  dir.write("notes.mp4", "not a video");
  const ToolRun run =
      runTool("framedeck", {"-input", "notes.mp4", "-out", "deck"}, {.cwd = dir.path});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.starts_with("ffmpeg failed: exit status ")) << run.err;
  EXPECT_NE(run.err.find("Invalid data found when processing input"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(base::nameExists(dir.file("deck")));
}

// ffmpeg stand-in, in the test folder's bin: records its arguments in
// ffmpeg-args, hands over the prepared frames of frames (PPM files named by
// their ticks, in name order) as ffmpeg streams them, each with its stamp
// on standard error, and exits with the status in ffmpeg-status, saying a
// few words first when that is a failure. It finds all three beside its own
// folder, as framedeck passes children no variables of its own.
constexpr const char* kFakeFfmpeg = R"sh(#!/bin/sh
here="$(dirname "$0")/.."
printf '%s\n' "$@" > "$here/ffmpeg-args"
n=0
for f in "$here/frames"/*; do
  [ -e "$f" ] || break
  printf 'frame:%s pts:%s pts_time:0\ntick=1\n' "$n" "$(basename "$f" .ppm)" >&2
  cat "$f"
  n=$((n + 1))
done
status="$(cat "$here/ffmpeg-status" 2>/dev/null || echo 0)"
[ "$status" = 0 ] || printf 'Conversion failed!\n\n' >&2
exit "$status"
)sh";

// A frame as ffmpeg streams it: a binary PPM image.
std::string ppmOf(const Image& image) {
  return fmt::format("P6\n{} {}\n255\n", imageWidth(image), imageHeight(image)) +
         std::string(image.rgb8.begin(), image.rgb8.end());
}

// Whether a slide file holds exactly the frame's pixels.
void expectPixels(const std::string& path, const Image& frame) {
  SCOPED_TRACE(path);
  const auto image = kit::testing::readPng(path);
  ASSERT_TRUE(image.has_value()) << image.error().message;
  EXPECT_EQ(image->bounds, frame.bounds);
  EXPECT_TRUE(image->rgb8 == frame.rgb8);
}

class FakeFfmpeg : public ::testing::Test {
 protected:
  void SetUp() override {
    ::mkdir(dir.file("bin").c_str(), 0755);
    ::mkdir(dir.file("frames").c_str(), 0755);
    const std::string script = dir.write("bin/ffmpeg", kFakeFfmpeg);
    ::chmod(script.c_str(), 0755);
    dir.write("talk.mp4", "a video");
  }

  // Puts a prepared frame in place for the fake to hand over at its tick
  // (the ticks, of one width, ordering the frames).
  void frame(const std::string& tick, const std::string& ppm) {
    dir.write("frames/" + tick + ".ppm", ppm);
  }

  ToolRun framedeck(const std::vector<std::string>& args, const std::string& status = "0") {
    const char* path = std::getenv("PATH");
    dir.write("ffmpeg-status", status);
    ToolOptions options{.cwd = dir.path,
                        .env = {{"PATH", dir.file("bin") + ":" + (path ? path : "")}}};
    return runTool("framedeck", args, options);
  }

  std::string ffmpegArgs() const {
    return base::pathExists(dir.file("ffmpeg-args")) ? dir.read("ffmpeg-args") : "(not run)";
  }

  ScratchDir dir;
};

TEST_F(FakeFfmpeg, PassesItsArgumentsAndKeepsTheChosenFramesPixelForPixel) {
  const Image red = solidImage(8, 6, {200, 0, 0});
  // One level in one channel of one pixel: alike at the default threshold.
  Image nearlyRed = red;
  nearlyRed.rgb8[0] = 201;
  const Image blue = solidImage(8, 6, {0, 0, 200});
  frame("0", ppmOf(red));
  frame("1", ppmOf(nearlyRed));
  frame("2", ppmOf(red));
  frame("3", ppmOf(blue));
  frame("4", ppmOf(blue));
  dir.write("my talk.mp4", "a video");
  // An earlier run's slides, and files of the user's own.
  ::mkdir(dir.file("talk deck").c_str(), 0755);
  for (const char* name : {"slide_0001.png", "slide_0003.png", "slide_10000.png", "slide_9.png",
                           "slide_00003.png", "notes.txt"}) {
    dir.write(std::string("talk deck/") + name, "older");
  }

  const ToolRun run = framedeck({"-input", "my talk.mp4", "--out=talk deck/", "-fps", "2"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The frames come as PPM images on standard output, each stamped with
  // its tick on standard error, which otherwise says only failures.
  std::string input;
  for (const std::string& arg : base::mediaInputArguments("my talk.mp4")) input += arg + "\n";
  EXPECT_TRUE(input.ends_with("\n-i\nmy talk.mp4\n")) << input;
  EXPECT_EQ(ffmpegArgs(), "-hide_banner\n-loglevel\nerror\n-nostats\n" + input + "-vf\n" +
                              samplingFilter(2) +
                              ",metadata=mode=add:key=tick:value=1,metadata=mode=print:"
                              "file=pipe\\\\:2:direct=1\n-fps_mode\npassthrough\n-enc_time_base\n"
                              "1/2\n-c:v\nppm\n-f\nimage2pipe\npipe:1\n");
  EXPECT_EQ(run.out, shownListing("00:00:00 - 00:00:01\ttalk deck/slide_0001.png\n"
                                  "00:00:01 - 00:00:02\ttalk deck/slide_0002.png\n"));
  EXPECT_EQ(folderNames(dir.file("talk deck")),
            (std::vector<std::string>{"notes.txt", "slide_00003.png", "slide_0001.png",
                                      "slide_0002.png", "slide_9.png"}));
  expectPixels(dir.file("talk deck/slide_0001.png"), red);
  expectPixels(dir.file("talk deck/slide_0002.png"), blue);
}

// The ticks place the frames: a frame stands until the next one's.
TEST_F(FakeFfmpeg, PlacesFramesOnTheirTicksInAFolderWithPatternCharacters) {
  const Image red = solidImage(4, 4, {255, 0, 0});
  const Image blue = solidImage(4, 4, {0, 0, 255});
  frame("0100000", ppmOf(red));
  frame("0999999", ppmOf(red));
  frame("1000000", ppmOf(blue));
  const ToolRun run = framedeck({"-input", "talk.mp4", "-out", "[deck]"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, shownListing("00:00:00 - 249:59:59\t[deck]/slide_0001.png\n"
                                  "250:00:00 - 250:00:00\t[deck]/slide_0002.png\n"));
  expectPixels(dir.file("[deck]/slide_0002.png"), blue);
}

// A failure keeps nothing of the run, not even the slides found before it.
TEST_F(FakeFfmpeg, FailuresEndWithStatusOneAndLeaveNothing) {
  const Image red = solidImage(4, 4, {255, 0, 0});
  const std::string good = ppmOf(red);
  const struct {
    const char* name;
    std::string badFrame;
    std::string exitStatus;
    std::string err;
  } cases[] = {
      {"ffmpeg fails", "", "3", "ffmpeg failed: exit status 3: Conversion failed!\n"},
      {"no frame streamed", "", "0", "no frames extracted"},
      {"a frame that is not PPM", "\x89PNG\r\n", "0", "ffmpeg failed: ppm: not a P6 image\n"},
      {"a truncated frame", good.substr(0, good.size() - 20), "0",
       "ffmpeg failed: ppm: image cut short\n"},
      {"a frame with huge dimensions", "P6\n100000 100000\n255\n", "0",
       "ffmpeg failed: ppm: image too large: 100000x100000\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir.file("deck"));
    std::filesystem::remove_all(dir.file("frames"));
    ::mkdir(dir.file("frames").c_str(), 0755);
    if (!c.badFrame.empty()) {
      // A slide found before the bad frame.
      frame("1", good);
      frame("2", ppmOf(solidImage(4, 4, {0, 0, 255})));
      frame("3", c.badFrame);
    }
    const ToolRun run = framedeck({"-input", "talk.mp4", "-out", "deck"}, c.exitStatus);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    // The folders the run made are gone with what it wrote in them.
    EXPECT_FALSE(base::nameExists(dir.file("deck")));
  }
}

// A slide that cannot be put in place fails the run: no listing names a
// file that is not there.
TEST_F(FakeFfmpeg, ASlideThatCannotBeWrittenFails) {
  frame("0", ppmOf(solidImage(4, 4, {255, 0, 0})));
  ASSERT_EQ(::mkdir(dir.file("deck").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.file("deck/slide_0001.png").c_str(), 0755), 0);
  dir.write("deck/slide_0001.png/mine.txt", "mine");
  const ToolRun run = framedeck({"-input", "talk.mp4", "-out", "deck"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(
      run.err.starts_with("rename " + kit::testing::shownPath("deck/slide_0001.png") + ": "))
      << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(folderNames(dir.file("deck")), std::vector<std::string>{"slide_0001.png"});
  EXPECT_EQ(dir.read("deck/slide_0001.png/mine.txt"), "mine");
}

// A user's own files named like frames or slides of the run's folder are
// neither listed, moved nor deleted.
TEST_F(FakeFfmpeg, TouchesOnlyTheSlideFiles) {
  const Image red = solidImage(4, 4, {255, 0, 0});
  frame("0", ppmOf(red));
  frame("1", ppmOf(red));
  frame("2", ppmOf(red));
  ::mkdir(dir.file("deck").c_str(), 0755);
  dir.write("deck/frame_holiday.png", "my holiday");
  dir.write("deck/frame_000004.png", "a frame of mine");
  dir.write("deck/slides-mine", "my notes");
  const ToolRun run = framedeck({"-input", "talk.mp4", "-out", "deck"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, shownListing("00:00:00 - 00:00:02\tdeck/slide_0001.png\n"));
  EXPECT_EQ(folderNames(dir.file("deck")),
            (std::vector<std::string>{"frame_000004.png", "frame_holiday.png", "slide_0001.png",
                                      "slides-mine"}));
  EXPECT_EQ(dir.read("deck/frame_holiday.png"), "my holiday");
  expectPixels(dir.file("deck/slide_0001.png"), red);
}

// Ctrl-C on a terminal reaches framedeck and ffmpeg together, as one
// process group: the run takes away the slides found so far, keeps what
// it did not write, and ends as Ctrl-C ends a program.
TEST_F(FakeFfmpeg, CtrlCWhileSamplingLeavesNothing) {
  KIT_SKIP_UNDER_WINE("the test stops the program with a Unix signal");
  // A slide ends at the second frame, which the stream hands on once the
  // third one is there: the first slide is then written.
  frame("0", ppmOf(solidImage(4, 4, {255, 0, 0})));
  frame("1", ppmOf(solidImage(4, 4, {0, 0, 255})));
  frame("2", ppmOf(solidImage(4, 4, {0, 255, 0})));
  // Hands over its frames, and samples on until stopped.
  const std::string script = dir.write("bin/ffmpeg", R"sh(#!/bin/sh
here="$(dirname "$0")/.."
for f in "$here/frames"/*; do
  printf 'frame:0 pts:%s pts_time:0\n' "$(basename "$f" .ppm)" >&2
  cat "$f"
done
: > "$here/ready"
exec sleep 60
)sh");
  ::chmod(script.c_str(), 0755);
  ::mkdir(dir.file("deck").c_str(), 0755);
  dir.write("deck/notes.txt", "mine");

  kit::testing::SpawnSetup setup = kit::testing::toolSetup(
      "framedeck", {"-input", dir.file("talk.mp4"), "-out", dir.file("deck")},
      {.env = {{"PATH", dir.file("bin") + ":/usr/bin:/bin"}}});
  // Standard error into a file, to show that the run says nothing.
  setup.errPath = dir.file("errors");
  setup.ownGroup = true;
  kit::testing::BackgroundRun run(setup);
  ASSERT_TRUE(run.started());
  for (int i = 0; i < 1000 && !base::nameExists(dir.file("ready")); i++) ::usleep(20'000);
  EXPECT_TRUE(base::nameExists(dir.file("ready")));
  // The run's own folder holds the slide found so far.
  auto slidesFound = [&] {
    for (const std::string& name : folderNames(dir.file("deck"))) {
      if (name.starts_with("slides-")) return folderNames(dir.file("deck/" + name)).size();
    }
    return size_t{0};
  };
  for (int i = 0; i < 1000 && slidesFound() < 1; i++) ::usleep(20'000);
  EXPECT_EQ(slidesFound(), 1u);
  run.signal(SIGINT);
  const int status = run.wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_EQ(folderNames(dir.file("deck")), std::vector<std::string>{"notes.txt"});
  EXPECT_EQ(dir.read("errors"), "");
}

TEST_F(FakeFfmpeg, AListingThatCannotBeWrittenFails) {
  frame("0", ppmOf(solidImage(4, 4, {255, 0, 0})));
  const char* path = std::getenv("PATH");
  const ToolOptions options{.cwd = dir.path,
                            .env = {{"PATH", dir.file("bin") + ":" + (path ? path : "")}}};
  std::vector<std::string> args = {"-c", "exec \"$0\" \"$@\" >/dev/full"};
  for (const std::string& word :
       kit::testing::toolCommand("framedeck", {"-input", "talk.mp4", "-out", "deck"}, options)) {
    args.push_back(word);
  }
  const ToolRun run = runTool("/bin/sh", args, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "write listing: write standard output: no space left on device\n");
}

// An input that cannot be read, or a folder that cannot be made, stops
// the run before ffmpeg starts or any folder is made.
TEST_F(FakeFfmpeg, ChecksTheInputAndTheFolderBeforeFfmpeg) {
  dir.write("file", "a file");
  ::mkdir(dir.file("videos").c_str(), 0755);
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"-input", "missing.mp4", "-out", "deck/sub"},
       "failed to read input: open missing.mp4: no such file or directory\n"},
      {{"-input", "videos", "-out", "deck"}, "failed to read input: open videos: is a directory\n"},
      {{"-input", "talk.mp4", "-out", "file/sub"},
       "failed to create output dir: mkdir file: not a directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const ToolRun run = framedeck(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(ffmpegArgs(), "(not run)");
    EXPECT_FALSE(base::nameExists(dir.file("deck")));
  }
}

TEST(Framedeck, FfmpegMissingFromThePath) {
  ScratchDir dir;
  dir.write("talk.mp4", "a video");
  const ToolRun run = runTool("framedeck", {"-input", "talk.mp4", "-out", "deck"},
                              {.cwd = dir.path, .env = {{"PATH", dir.path}}});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "ffmpeg failed: exec: \"ffmpeg\": executable file not found in $PATH\n");
  EXPECT_FALSE(base::nameExists(dir.file("deck")));
}

TEST(Framedeck, OptionsAndUsage) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{}, 1, usage()},
      {{"-out", "x"}, 1, usage()},
      {{"-h"}, 0, usage()},
      {{"--help"}, 0, usage()},
      {{"-input"}, 2, "flag needs an argument: -input\n" + usage()},
      {{"-input", "a.mp4", "-fps", "x"},
       2,
       "invalid value \"x\" for flag -fps: parse error\n" + usage()},
      {{"-slides"}, 2, "flag provided but not defined: -slides\n" + usage()},
      {{"-input", "a.mp4", "-fps", "0"},
       2,
       "invalid value \"0\" for flag -fps: must be at least 1\n" + usage()},
      {{"-input", "a.mp4", "-video-changes=-1", "-video-window=-2"},
       2,
       "invalid value \"-1\" for flag -video-changes: must be at least 0\n" + usage()},
      {{"-input", "a.mp4", "-video-window", "-1"},
       2,
       "invalid value \"-1\" for flag -video-window: must be at least 0\n" + usage()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ScratchDir dir;
    const ToolRun run = runTool("framedeck", c.args, {.cwd = dir.path});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(folderNames(dir.path), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace framedeck
