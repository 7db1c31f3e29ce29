/*
 * Tests the frame stream against real ffmpeg runs and its parsers against fixed bytes. The main
 * test makes small videos, has ffmpeg write the sampled frames as PNG files named by tick, streams
 * the same video through streamFrames, and compares ticks, bounds and pixels frame by frame. The
 * tests that run ffmpeg skip themselves when it is not on the PATH; the stamp and PPM tests need
 * no outside program.
 */
#include "cmd/framedeck/frame_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "internal/base/platform/process.h"
#include "tests/support/scratch.h"
#include "tests/support/test_images.h"

namespace framedeck {
namespace {

using kit::testing::ScratchDir;

// The frames ffmpeg writes as PNG files named by their ticks, sampled by the
// same filter: what the stream must match. By tick, counted from the first.
std::map<int64_t, std::string> frameFiles(const std::string& ffmpeg, const std::string& video,
                                          int64_t fps, const std::string& dir) {
  std::filesystem::create_directory(dir);
  // With -frame_pts 1 and a time base of 1/fps, the number in a file's name is the frame's tick. A
  // second frame with the same tick overwrites the first one's file, which is why the stream must
  // hand over the later of the two.
  const auto run = base::runProgram(
      ffmpeg,
      {"-v", "error", "-i", video, "-vf", samplingFilter(fps), "-fps_mode", "passthrough",
       "-enc_time_base", "1/" + std::to_string(fps), "-frame_pts", "1", dir + "/frame_%06d.png"},
      base::ChildOutput::Capture);
  EXPECT_FALSE(run.error) << run.output;
  std::map<int64_t, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename();
    // Skips the six characters of "frame_"; stoll stops at the dot, so frame_000014.png gives 14.
    files[std::stoll(name.substr(6))] = entry.path();
  }
  std::map<int64_t, std::string> fromFirst;
  // The map is ordered, so begin() is the lowest tick; without files the loop body does not run.
  for (const auto& [tick, path] : files) fromFirst[tick - files.begin()->first] = path;
  return fromFirst;
}

struct Streamed {
  std::vector<int64_t> ticks;
  std::vector<Image> frames;
};

// Videos whose sampling has ticks without a frame of their own, frames of
// odd sizes, and (25 fps sampled at 3) ticks that two frames are stamped
// with: the frames streamed carry the same ticks and pixels as the PNG
// files ffmpeg writes for them.
TEST(StreamFrames, GivesTheTicksAndPixelsOfTheFrameFiles) {
  const auto ffmpeg = base::lookPath("ffmpeg");
  if (!ffmpeg) GTEST_SKIP() << "ffmpeg is not on the PATH";
  ScratchDir dir;
  // In gaps.mkv frame N stands at N * N * 7 seconds: 0, 7, 28, 63, 112 and 175. At 2 fps those are
  // ticks 0, 14, 56, 126, 224 and 350, with nothing between.
  const struct {
    std::string name;
    std::vector<std::string> made;
    int64_t fps;
  } cases[] = {
      {"gaps.mkv",
       {"-f", "lavfi", "-i", "testsrc2=s=33x17:r=1", "-vf", "trim=end_frame=6,setpts=N*N*7/TB",
        "-fps_mode", "passthrough", "-c:v", "ffv1"},
       2},
      {"talk.mp4",
       {"-f", "lavfi", "-i", "testsrc2=s=160x120:r=25:d=6,hue=h=t*97", "-pix_fmt", "yuv420p",
        "-c:v", "libx264", "-preset", "ultrafast"},
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"-v", "error"};
    args.insert(args.end(), c.made.begin(), c.made.end());
    args.push_back(dir.file(c.name));
    const auto made = base::runProgram(*ffmpeg, args, base::ChildOutput::Capture);
    ASSERT_FALSE(made.error) << made.output;

    const auto files = frameFiles(*ffmpeg, dir.file(c.name), c.fps, dir.file(c.name + "-frames"));
    ASSERT_FALSE(files.empty());

    Streamed streamed;
    const auto done = streamFrames(dir.file(c.name), c.fps, [&](int64_t tick, Image& frame) {
      streamed.ticks.push_back(tick);
      // Copied, because streamFrames reuses the frame's storage once the sink returns.
      streamed.frames.push_back(frame);
      return base::Result<void>{};
    });
    ASSERT_TRUE(done) << done.error().message;
    // Must stop on a mismatch: the loop below walks files by rising tick and indexes streamed by
    // the same position.
    ASSERT_EQ(streamed.frames.size(), files.size());
    size_t i = 0;
    for (const auto& [tick, path] : files) {
      EXPECT_EQ(streamed.ticks[i], tick) << i;
      const auto png = kit::testing::readPng(path);
      ASSERT_TRUE(png) << png.error().message;
      EXPECT_EQ(streamed.frames[i].bounds, png->bounds) << i;
      EXPECT_TRUE(streamed.frames[i].rgb8 == png->rgb8) << i;
      i++;
    }
  }
}

TEST(StreamFrames, FailsInFfmpegsOwnWordsWithoutTheStamps) {
  if (!base::lookPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not on the PATH";
  ScratchDir dir;
  dir.write("broken.mp4", "not a video");
  const auto failed =
      streamFrames(dir.file("broken.mp4"), 1, [](int64_t, Image&) { return base::Result<void>{}; });
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().message.starts_with("exit status ")) << failed.error().message;
  EXPECT_EQ(failed.error().message.find("frame:"), std::string::npos) << failed.error().message;
}

TEST(Stamps, TakesTheTicksOfCompleteLinesAndLeavesThemOutOfWhatWasSaid) {
  // takeStamps leaves the unfinished last line for a later read, as its number may be cut: 9 could
  // be the start of 95. withoutStamps works on the whole output once ffmpeg has ended, so it drops
  // that line too.
  const std::string said =
      "frame:0    pts:0       pts_time:0\ntick=1\n[h264 @ 0x1] a warning\n"
      "frame:1    pts:7       pts_time:3.5\ntick=1\nframe:2    pts:9";
  std::deque<int64_t> ticks;
  size_t offset = 0;
  takeStamps(said, offset, ticks);
  EXPECT_EQ(ticks, (std::deque<int64_t>{0, 7}));
  EXPECT_EQ(said.substr(offset), "frame:2    pts:9");
  EXPECT_EQ(withoutStamps(said), "[h264 @ 0x1] a warning\n");
}

TEST(ReadPpmFrame, ReadsImagesUntilTheEndAndRejectsBrokenOnes) {
  ScratchDir dir;
  // The good image has 2 * 1 pixels of 3 bytes, so six bytes follow its header. The large one asks
  // for 10^10 pixels against a limit of 2^26 and is refused before the storage is resized.
  const struct {
    std::string bytes;
    std::string error;
  } cases[] = {
      {"P6\n2 1\n255\nabcdef", ""},
      {"P5\n2 1\n255\nab", "ppm: not a P6 image"},
      {"P6\n2 1\n65535\n", "ppm: samples are not 8 bits"},
      {"P6\n100000 100000\n255\n", "ppm: image too large: 100000x100000"},
      {"P6\n2 1\n255\nabc", "ppm: image cut short"},
      {"P6\n2", "ppm: header cut short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    dir.write("frames.ppm", c.bytes);
    auto stream = base::openFile(dir.file("frames.ppm"), base::OpenMode::Read);
    ASSERT_TRUE(stream);
    Image image;
    const auto first = readPpmFrame(*stream, image);
    if (!c.error.empty()) {
      ASSERT_FALSE(first);
      EXPECT_EQ(first.error().message, c.error);
      continue;
    }
    ASSERT_TRUE(first && *first);
    EXPECT_EQ(image.bounds, (Rect{0, 0, 2, 1}));
    EXPECT_EQ(std::string(image.rgb8.begin(), image.rgb8.end()), "abcdef");
    // At the end of the stream, before any byte of another image, the reader returns false and not
    // an error.
    const auto next = readPpmFrame(*stream, image);
    ASSERT_TRUE(next);
    EXPECT_FALSE(*next);
  }
}

}  // namespace
}  // namespace framedeck
