// Runs the built framedeck as a user would: with the real ffmpeg on videos
// made here, and with a fake ffmpeg that hands over prepared frames where
// exact pixels or ffmpeg's arguments matter.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "cmd/framedeck/image.h"
#include "cmd/framedeck/test_images.h"
#include "internal/base/files.h"
#include "internal/base/process.h"
#include "tests/support/run_tool.h"
#include "tests/support/scratch.h"

namespace framedeck {
namespace {

using kit::testing::runTool;
using kit::testing::ScratchDir;
using kit::testing::ToolOptions;
using kit::testing::ToolRun;
using testing::encodeRgbPng;
using testing::solidImage;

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
  return "Usage of " + kit::testing::binPath("framedeck") + ":\n" + kOptionList;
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
  const auto image = loadImage(path);
  ASSERT_TRUE(image.has_value()) << image.error().message;
  const Color16 c = colorAt(*image, image->bounds.maxX / 2, image->bounds.maxY / 2);
  const uint16_t channels[] = {c.r, c.g, c.b};
  for (int i = 0; i < 3; i++) {
    if (i == static_cast<int>(hue)) {
      EXPECT_GT(channels[i], 25000);
    } else {
      EXPECT_LT(channels[i], 25000);
    }
  }
}

// A 14-second talk at 10 frames per second: a red slide until 3.5 s, a green
// one until 6.5 s, moving test pattern (its colours turning) until 10.5 s and
// a blue slide to the end. Sampled at 1 fps: frames 0-3 red, 4-6 green, 7-10
// moving, 11-13 blue.
class RealFfmpeg : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!base::lookPath("ffmpeg")) return;
    videoDir = new ScratchDir;
    const auto made = runTool("/usr/bin/env", {"ffmpeg",
                                               "-hide_banner",
                                               "-loglevel",
                                               "error",
                                               "-f",
                                               "lavfi",
                                               "-i",
                                               "color=c=red:s=160x120:r=10:d=3.5",
                                               "-f",
                                               "lavfi",
                                               "-i",
                                               "color=c=green:s=160x120:r=10:d=3",
                                               "-f",
                                               "lavfi",
                                               "-i",
                                               "testsrc2=s=160x120:r=10:d=4,hue=h=t*97",
                                               "-f",
                                               "lavfi",
                                               "-i",
                                               "color=c=blue:s=160x120:r=10:d=3.5",
                                               "-filter_complex",
                                               "[0][1][2][3]concat=n=4:v=1:a=0,format=yuv420p",
                                               "-c:v",
                                               "libx264",
                                               "-preset",
                                               "ultrafast",
                                               videoDir->file("talk.mp4")});
    ASSERT_EQ(made.status, 0) << made.err;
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
    std::vector<std::string> options;
    std::string listing;
    std::vector<Hue> slides;
  } cases[] = {
      {"default options: every change opens a slide",
       {},
       "00:00:00 - 00:00:03\tdeck/slide_0001.png\n"
       "00:00:04 - 00:00:06\tdeck/slide_0002.png\n"
       "00:00:07 - 00:00:07\tdeck/slide_0003.png\n"
       "00:00:08 - 00:00:08\tdeck/slide_0004.png\n"
       "00:00:09 - 00:00:09\tdeck/slide_0005.png\n"
       "00:00:10 - 00:00:10\tdeck/slide_0006.png\n"
       "00:00:11 - 00:00:13\tdeck/slide_0007.png\n",
       {Hue::Red, Hue::Green}},
      {"one change within two seconds starts a video range",
       {"-video-changes", "1", "-video-window", "2"},
       "00:00:00 - 00:00:03\tdeck/slide_0001.png\n"
       "00:00:04 - 00:00:06\tdeck/slide_0002.png\n"
       "00:00:07 - 00:00:10\tvideo0001\n"
       "00:00:11 - 00:00:13\tdeck/slide_0003.png\n",
       {Hue::Red, Hue::Green, Hue::Blue}},
      {"no changes needed: every change starts a video range",
       {"-video-changes=0", "-video-window=2"},
       "00:00:00 - 00:00:03\tdeck/slide_0001.png\n"
       "00:00:04 - 00:00:06\tdeck/slide_0002.png\n"
       "00:00:07 - 00:00:10\tvideo0001\n"
       "00:00:11 - 00:00:13\tdeck/slide_0003.png\n",
       {Hue::Red, Hue::Green, Hue::Blue}},
      {"a video range still open at the end",
       {"-video-changes", "0"},
       "00:00:00 - 00:00:03\tdeck/slide_0001.png\n"
       "00:00:04 - 00:00:13\tvideo0001\n",
       {Hue::Red}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir.file("deck"));
    std::vector<std::string> args = {"-input", videoDir->file("talk.mp4"), "-out", "deck"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun run = runTool("framedeck", args, {.cwd = dir.path});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.listing);
    std::vector<std::string> expectedFiles;
    const size_t slideCount =
        static_cast<size_t>(std::count(c.listing.begin(), c.listing.end(), '/'));
    for (size_t i = 1; i <= slideCount; i++)
      expectedFiles.push_back(fmt::format("slide_{:04}.png", i));
    EXPECT_EQ(folderNames(dir.file("deck")), expectedFiles);
    for (size_t i = 0; i < c.slides.size(); i++) {
      expectHue(dir.file(fmt::format("deck/slide_{:04}.png", i + 1)), c.slides[i]);
    }
    if (c.slides.size() == 3) expectHue(dir.file("deck/slide_0003.png"), Hue::Blue);
  }
}

// The bar over the frames compared appears on a terminal only, after
// ffmpeg's own lines, and is gone before the listing.
TEST_F(RealFfmpeg, ShowsAProgressBarOverTheFramesOnlyOnATerminal) {
  const std::vector<std::string> args{"-input", videoDir->file("talk.mp4"), "-out", "deck"};
  const ToolRun piped = runTool("framedeck", args, {.cwd = dir.path});
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err.find("frames 0/14"), std::string::npos) << piped.err;

  const ToolRun shown = kit::testing::runWithErrorOnTerminal("framedeck", args, {.cwd = dir.path});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, piped.out);
  EXPECT_NE(shown.err.find("\rframes 0/14 [....................]"), std::string::npos) << shown.err;
  EXPECT_EQ(kit::testing::lastScreenLine(shown.err), "");

  std::vector<std::string> quietArgs = args;
  quietArgs.push_back("-quiet");
  const ToolRun quiet =
      kit::testing::runWithErrorOnTerminal("framedeck", quietArgs, {.cwd = dir.path});
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.out, piped.out);
  EXPECT_EQ(quiet.err.find("frames 0/14"), std::string::npos) << quiet.err;
}

TEST_F(RealFfmpeg, FfmpegFailureIsReported) {
  const ToolRun run =
      runTool("framedeck", {"-input", "missing.mp4", "-out", "deck"}, {.cwd = dir.path});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.ends_with("ffmpeg failed: exit status 1\n")) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(folderNames(dir.file("deck")), std::vector<std::string>{});
}

// ffmpeg stand-in: records its arguments, copies the prepared frames into
// the folder of its last argument and exits with the status asked for.
constexpr const char* kFakeFfmpeg = R"sh(#!/bin/sh
printf '%s\n' "$@" > "$FAKE_FFMPEG_ARGS"
for last; do :; done
cp -R "$FAKE_FFMPEG_FRAMES"/. "$(dirname "$last")"
exit "${FAKE_FFMPEG_STATUS:-0}"
)sh";

class FakeFfmpeg : public ::testing::Test {
 protected:
  void SetUp() override {
    ::mkdir(dir.file("bin").c_str(), 0755);
    ::mkdir(dir.file("frames").c_str(), 0755);
    const std::string script = dir.write("bin/ffmpeg", kFakeFfmpeg);
    ::chmod(script.c_str(), 0755);
  }

  // Puts a prepared frame file in place for the fake to hand over.
  std::string frame(const std::string& name, const std::string& content) {
    return dir.write("frames/" + name, content);
  }

  ToolRun framedeck(const std::vector<std::string>& args, const std::string& status = "0") {
    const char* path = std::getenv("PATH");
    ToolOptions options{.cwd = dir.path,
                        .env = {{"PATH", dir.file("bin") + ":" + (path ? path : "")},
                                {"FAKE_FFMPEG_ARGS", dir.file("ffmpeg-args")},
                                {"FAKE_FFMPEG_FRAMES", dir.file("frames")},
                                {"FAKE_FFMPEG_STATUS", status}}};
    return runTool("framedeck", args, options);
  }

  std::string ffmpegArgs() const {
    return base::pathExists(dir.file("ffmpeg-args")) ? dir.read("ffmpeg-args") : "(not run)";
  }

  ScratchDir dir;
};

TEST_F(FakeFfmpeg, PassesTheFiveArgumentsAndKeepsTheChosenFramesByteForByte) {
  const std::string red = encodeRgbPng(solidImage(8, 6, {200, 0, 0}));
  // One level in one channel of one pixel: alike at the default threshold.
  Image nearlyRed = solidImage(8, 6, {200, 0, 0});
  nearlyRed.rgb8[0] = 201;
  const std::string blue = encodeRgbPng(solidImage(8, 6, {0, 0, 200}));
  frame("frame_000001.png", red);
  frame("frame_000002.png", encodeRgbPng(nearlyRed));
  frame("frame_000003.png", red);
  frame("frame_000004.png", blue);
  frame("frame_000005.png", blue);
  ::mkdir(dir.file("talk deck").c_str(), 0755);
  dir.write("talk deck/slide_0001.png", "older slide");
  dir.write("talk deck/slide_0009.png", "older slide");

  const ToolRun run = framedeck({"-input", "my talk.mp4", "--out=talk deck/", "-fps", "2"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The frames go to a fresh folder of this run inside the output folder.
  const std::string args = ffmpegArgs();
  EXPECT_TRUE(args.starts_with("-i\nmy talk.mp4\n-vf\nfps=2\ntalk deck/frames-")) << args;
  EXPECT_TRUE(args.ends_with("/frame_%06d.png\n")) << args;
  EXPECT_EQ(std::count(args.begin(), args.end(), '\n'), 5) << args;
  EXPECT_EQ(run.out,
            "00:00:00 - 00:00:01\ttalk deck/slide_0001.png\n"
            "00:00:01 - 00:00:02\ttalk deck/slide_0002.png\n");
  EXPECT_EQ(folderNames(dir.file("talk deck")),
            (std::vector<std::string>{"slide_0001.png", "slide_0002.png", "slide_0009.png"}));
  EXPECT_EQ(dir.read("talk deck/slide_0001.png"), red);
  EXPECT_EQ(dir.read("talk deck/slide_0002.png"), blue);
  EXPECT_EQ(dir.read("talk deck/slide_0009.png"), "older slide");
}

TEST_F(FakeFfmpeg, FindsFramesInAFolderWithPatternCharactersInFrameNumberOrder) {
  const std::string red = encodeRgbPng(solidImage(4, 4, {255, 0, 0}));
  const std::string blue = encodeRgbPng(solidImage(4, 4, {0, 0, 255}));
  // Byte-wise order would put frame_1000000 between the two red frames.
  frame("frame_100000.png", red);
  frame("frame_999999.png", red);
  frame("frame_1000000.png", blue);
  const ToolRun run = framedeck({"-input", "talk.mp4", "-out", "[deck]"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "00:00:00 - 00:00:01\t[deck]/slide_0001.png\n"
            "00:00:02 - 00:00:02\t[deck]/slide_0002.png\n");
  EXPECT_EQ(dir.read("[deck]/slide_0002.png"), blue);
}

TEST_F(FakeFfmpeg, FailuresEndWithStatusOneAndSayWhereTheFramesStay) {
  const std::string good = encodeRgbPng(solidImage(4, 4, {1, 2, 3}));
  const std::string huge = testing::withPngSize(good, 100000, 100000);
  const struct {
    const char* name;
    std::string badFrame;
    std::string exitStatus;
    std::string err;
  } cases[] = {
      {"ffmpeg fails", "", "3", "ffmpeg failed: exit status 3\n"},
      {"no frame written", "", "0", "no frames extracted"},
      {"a zero-byte frame", "", "0", "load deck/frame_000002.png: image: unknown format\n"},
      {"a truncated frame", good.substr(0, good.size() - 20), "0",
       "load deck/frame_000002.png: png: "},
      {"a frame with huge dimensions", huge, "0",
       "load deck/frame_000002.png: png: image too large: 100000x100000\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir.file("deck"));
    std::filesystem::remove_all(dir.file("frames"));
    ::mkdir(dir.file("frames").c_str(), 0755);
    const bool withFrames = c.err.starts_with("load");
    if (withFrames) {
      frame("frame_000001.png", good);
      frame("frame_000002.png", c.badFrame);
      frame("frame_000003.png", good);
    }
    const ToolRun run = framedeck({"-input", "talk.mp4", "-out", "deck"}, c.exitStatus);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    if (!withFrames) {
      EXPECT_EQ(run.err, c.err);
      // The run's empty frame folder is gone.
      EXPECT_EQ(folderNames(dir.file("deck")), std::vector<std::string>{});
      continue;
    }
    // The frames stay for a look, in the run's own folder, which is named.
    const std::vector<std::string> left = folderNames(dir.file("deck"));
    ASSERT_EQ(left.size(), 1u);
    const std::string frameDir = "deck/" + left[0];
    EXPECT_TRUE(left[0].starts_with("frames-")) << left[0];
    EXPECT_EQ(
        folderNames(dir.file(frameDir)),
        (std::vector<std::string>{"frame_000001.png", "frame_000002.png", "frame_000003.png"}));
    const std::string cause = c.err.substr(c.err.find(':'));
    EXPECT_TRUE(run.err.starts_with(fmt::format("load {}/frame_000002.png{}", frameDir, cause)))
        << run.err;
    EXPECT_TRUE(run.err.ends_with("\nframes kept in " + frameDir + "\n")) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
  }
}

// A user's own file named like a frame, and frames that an earlier run left,
// are neither listed, moved nor deleted.
TEST_F(FakeFfmpeg, TakesOnlyTheFramesOfItsOwnRun) {
  const std::string red = encodeRgbPng(solidImage(4, 4, {255, 0, 0}));
  const std::string blue = encodeRgbPng(solidImage(4, 4, {0, 0, 255}));
  frame("frame_000001.png", red);
  frame("frame_000002.png", red);
  frame("frame_000003.png", red);
  ::mkdir(dir.file("deck").c_str(), 0755);
  dir.write("deck/frame_holiday.png", "my holiday");
  dir.write("deck/frame_000004.png", blue);
  const ToolRun run = framedeck({"-input", "talk.mp4", "-out", "deck"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "00:00:00 - 00:00:02\tdeck/slide_0001.png\n");
  EXPECT_EQ(folderNames(dir.file("deck")),
            (std::vector<std::string>{"frame_000004.png", "frame_holiday.png", "slide_0001.png"}));
  EXPECT_EQ(dir.read("deck/frame_holiday.png"), "my holiday");
  EXPECT_EQ(dir.read("deck/slide_0001.png"), red);
}

TEST_F(FakeFfmpeg, AListingThatCannotBeWrittenFails) {
  frame("frame_000001.png", encodeRgbPng(solidImage(4, 4, {255, 0, 0})));
  const char* path = std::getenv("PATH");
  const ToolRun run =
      runTool("/bin/sh",
              {"-c", kit::testing::binPath("framedeck") + " -input talk.mp4 -out deck > /dev/full"},
              {.cwd = dir.path,
               .env = {{"PATH", dir.file("bin") + ":" + (path ? path : "")},
                       {"FAKE_FFMPEG_ARGS", dir.file("ffmpeg-args")},
                       {"FAKE_FFMPEG_FRAMES", dir.file("frames")}}});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "write listing: write standard output: no space left on device\n");
}

TEST_F(FakeFfmpeg, AFolderThatCannotBeMadeStopsBeforeFfmpeg) {
  dir.write("deck", "a file");
  const ToolRun run = framedeck({"-input", "talk.mp4", "-out", "deck/sub"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "ffmpeg failed: mkdir deck: not a directory\n");
  EXPECT_EQ(ffmpegArgs(), "(not run)");
}

TEST(Framedeck, FfmpegMissingFromThePath) {
  ScratchDir dir;
  const ToolRun run = runTool("framedeck", {"-input", "talk.mp4", "-out", "deck"},
                              {.cwd = dir.path, .env = {{"PATH", dir.path}}});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "ffmpeg failed: exec: \"ffmpeg\": executable file not found in $PATH\n");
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
