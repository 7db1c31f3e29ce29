// A run interrupted as Ctrl-C does it (SIGINT to the whole process group,
// ffmpeg included) while it makes a dubbed video leaves nothing behind: not
// the video being written beside the output, not the scratch dub or the
// decoded background in the clip folder. Only the finished clips stay.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "internal/base/platform/process.h"
#include "tests/support/child_process.h"
#include "tests/support/run_tool.h"
#include "tests/support/scratch.h"

namespace {

using kit::testing::ScratchDir;

// Every name below folder, folders included, relative to it.
std::vector<std::string> namesBelow(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
    names.push_back(std::filesystem::relative(entry.path(), folder).string());
  }
  return names;
}

bool isClipName(const std::string& name) {
  return name.size() == 36 && name.ends_with(".wav") && name.find('/') == std::string::npos;
}

// Whether a name that only a run at work has is there.
bool writing(const std::string& outputs, const std::string& clips) {
  if (!namesBelow(outputs).empty()) return true;
  for (const std::string& name : namesBelow(clips)) {
    if (name.starts_with("run-")) return true;
  }
  return false;
}

TEST(InterruptedRun, CtrlCWhileTheVideoIsMadeLeavesOnlyTheClips) {
  KIT_SKIP_UNDER_WINE("the test stops the program with a Unix signal");
  const auto ffmpeg = base::lookPath("ffmpeg");
  if (!ffmpeg) GTEST_SKIP() << "ffmpeg is not on the PATH";
  ScratchDir dir;
  const std::string outputs = dir.file("outputs");
  const std::string clips = dir.file("clips");
  std::filesystem::create_directories(outputs);
  dir.write("talk.vtt", "WEBVTT\n\n00:01.000 --> 00:02.000\nHello.\n");
  const auto made = kit::testing::runTool(
      *ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=120", "-f", "lavfi",
                "-i", "sine=f=220:d=120", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac",
                dir.file("talk.mp4")});
  ASSERT_EQ(made.status, 0) << made.err;

  const std::vector<std::string> args = {
      "--vtt",   dir.file("talk.vtt"), "--voice",      "espeak:en", "-t", clips,
      "--video", dir.file("talk.mp4"), "--background", "video",     "-o", outputs + "/dubbed.mp4"};
  kit::testing::SpawnSetup setup = kit::testing::toolSetup("dubcast", args);
  setup.outPath = "/dev/null";
  // A group of its own, as a shell gives a job, for the terminal's signal.
  setup.ownGroup = true;
  kit::testing::BackgroundRun run(setup);
  ASSERT_TRUE(run.started());

  bool caught = false;
  while (!caught && !run.ended()) caught = writing(outputs, clips);
  if (caught) run.signal(SIGINT);
  const int status = run.wait();
  ASSERT_TRUE(caught) << "the run was never seen writing";
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status;
  // ffmpeg, interrupted too, may still be closing its files.
  for (int tries = 0; tries < 50 && writing(outputs, clips); tries++) ::usleep(100'000);
  EXPECT_EQ(namesBelow(outputs), std::vector<std::string>{});
  for (const std::string& name : namesBelow(clips)) EXPECT_TRUE(isClipName(name)) << name;
}

}  // namespace
