// dubcast on files kept in a bucket (s3://bucket/key), as a batch job runs
// it: the inputs fetched, the output stored once whole, and the result byte
// for byte that of the same run on local files.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "internal/base/platform/process.h"
#include "tests/support/bucket_objects.h"
#include "tests/support/child_process.h"
#include "tests/support/run_tool.h"
#include "tests/support/scratch.h"
#include "tests/support/test_wav.h"

namespace {

using kit::testing::runTool;
using kit::testing::ScratchDir;
using kit::testing::TestBucket;
using kit::testing::ToolOptions;
using kit::testing::ToolRun;

constexpr const char* kTalk =
    "WEBVTT\n\n00:00.000 --> 00:01.500\n<v Anna>Good morning\n\n"
    "00:02.000 --> 00:03.500\n<v Ben>Welcome to the talk\n";

class RemoteFiles : public testing::Test {
 protected:
  ScratchDir dir;
  // The process id keeps test programs that use the same peer at once from overwriting each
  // other's objects. Tests within one process share the prefix, so a name that must stay absent,
  // such as never.wav, may not be stored by another test.
  std::string prefix = fmt::format("remote-{}/", ::getpid());

  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so the tests can take the peer for
    // granted.
    if (const auto& peer = kit::testing::sharedS3rver(); !peer.problem.empty()) {
      GTEST_SKIP() << "no S3 peer: " << peer.problem;
    }
  }

  // Offline (espeak voices, no service in reach), with the peer's keys.
  ToolRun dubcast(const std::vector<std::string>& args) const {
    ToolOptions options{.cwd = dir.path,
                        .env = kit::testing::s3rverEnvironment(kit::testing::sharedS3rver())};
    options.env["ELEVENLABS_BASE_URL"] = "http://127.0.0.1:9";
    // The runs of one test share this clip folder. The Summary line is expected even with -q.
    std::vector<std::string> all = {"-t", "clips", "-q"};
    all.insert(all.end(), args.begin(), args.end());
    return runTool("dubcast", all, options);
  }
};

TEST_F(RemoteFiles, InputsAreFetchedAndTheOutputStoredAsTheLocalRunMakesIt) {
  TestBucket bucket;
  dir.write("talk.vtt", kTalk);
  dir.write("voices.map", "Anna = espeak:en\nBen = espeak:de\n");
  // Four seconds of mono sound, 44100 * 2 * 4 = 352800 bytes with each sample 0x1111, which
  // outlasts the last cue's end at 3.5 s.
  dir.write("room.wav", kit::testing::wavFile(1, 44100, 16, std::string(44100 * 2 * 4, '\x11')));
  for (const char* name : {"talk.vtt", "voices.map", "room.wav"}) {
    bucket.put(prefix + name, dir.read(name));
  }
  const ToolRun local = dubcast({"--vtt", "talk.vtt", "--voice-map", "voices.map", "--background",
                                 "room.wav", "--output", "local.flac"});
  ASSERT_EQ(local.status, 0) << local.err;

  const ToolRun remote =
      dubcast({"--vtt", bucket.url(prefix + "talk.vtt"), "--voice-map",
               bucket.url(prefix + "voices.map"), "--background", bucket.url(prefix + "room.wav"),
               "--output", bucket.url(prefix + "out/talk.flac")});
  ASSERT_EQ(remote.status, 0) << remote.err;
  // Both runs had the same input bytes, so any difference comes from fetching or storing; a
  // missing object fails here too.
  EXPECT_EQ(bucket.get(prefix + "out/talk.flac"), dir.read("local.flac"));
  EXPECT_NE(remote.out.find("Summary: " + bucket.url(prefix + "out/talk.flac") + ", "),
            std::string::npos)
      << remote.out;
  // A name without an extension is stored as the WAV file it is.
  const ToolRun plain = dubcast({"--vtt", bucket.url(prefix + "talk.vtt"), "--voice", "espeak:en",
                                 "--output", bucket.url(prefix + "out/plain")});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_TRUE(bucket.get(prefix + "out/plain.wav"));
  // The local copies went with the run.
  for (const auto& entry : std::filesystem::directory_iterator(dir.file("clips"))) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("remote-")) << entry.path();
  }
}

TEST_F(RemoteFiles, AVideoIsDubbedFromTheBucketIntoIt) {
  const auto ffmpeg = base::lookPath("ffmpeg");
  if (!ffmpeg || !base::lookPath("ffprobe")) GTEST_SKIP() << "ffmpeg is not on the PATH";
  TestBucket bucket;
  dir.write("talk.vtt", kTalk);
  // A silent test pattern of 4 s at 10 frames a second, 40 frames, long enough for both cues.
  const ToolRun made = runTool(
      *ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "testsrc2=s=160x120:r=10:d=4", "-c:v",
                "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", dir.file("talk.mp4")});
  ASSERT_EQ(made.status, 0) << made.err;
  bucket.put(prefix + "talk.mp4", dir.read("talk.mp4"));
  const ToolRun local =
      dubcast({"--vtt", "talk.vtt", "--voice", "espeak:en", "--video", "talk.mp4", "-o", "l.mp4"});
  ASSERT_EQ(local.status, 0) << local.err;
  const ToolRun remote =
      dubcast({"--vtt", "talk.vtt", "--voice", "espeak:en", "--video",
               bucket.url(prefix + "talk.mp4"), "-o", bucket.url(prefix + "dubbed.mp4")});
  ASSERT_EQ(remote.status, 0) << remote.err;
  // Equality to the byte also demands that neither the paths nor the time of the run find their
  // way into the video.
  EXPECT_EQ(bucket.get(prefix + "dubbed.mp4"), dir.read("l.mp4"));
}

TEST_F(RemoteFiles, ABadURLOrAMissingObjectStopsTheRunAndStoresNothing) {
  TestBucket bucket;
  dir.write("talk.vtt", kTalk);
  // This object must exist so that the case with the absent background gets past its cues and
  // fails on the background alone.
  bucket.put(prefix + "talk.vtt", kTalk);
  const std::string out = bucket.url(prefix + "never.wav");
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  for (const Case& c : std::vector<Case>{
           {{"--vtt", "s3://test-bucket", "-o", out},
            "invalid S3 URL \"s3://test-bucket\": no key after the bucket"},
           {{"--vtt", "s3:///talk.vtt", "-o", out}, "invalid S3 URL \"s3:///talk.vtt\": no bucket"},
           {{"--vtt", bucket.url(prefix + "absent.vtt"), "-o", out},
            bucket.url(prefix + "absent.vtt") + ": no such object"},
           {{"--vtt", bucket.url(prefix + "talk.vtt"), "--background",
             bucket.url(prefix + "absent.wav"), "-o", out},
            bucket.url(prefix + "absent.wav") + ": no such object"},
           {{"--vtt", "talk.vtt", "-o", "s3://test-bucket/"},
            "invalid S3 URL \"s3://test-bucket/\": no key after the bucket"},
       }) {
    std::vector<std::string> args = {"--voice", "espeak:en"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = dubcast(args);
    EXPECT_EQ(run.status, 1) << c.error;
    EXPECT_NE(run.err.find("Error: " + c.error), std::string::npos) << run.err;
  }
  // One check after the loop covers the four cases that name this output; the fifth fails on its
  // own output URL.
  EXPECT_FALSE(bucket.get(prefix + "never.wav"));
}

// Whether process pid has the file at path open.
bool holdsOpen(pid_t pid, const std::string& name) {
  // The process may end, or close a file, while its folder in /proc is being read. With an error
  // code such a failed read counts as no match instead of throwing.
  std::error_code ec;
  for (const auto& fd :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
    // Only the end of the path is compared, since the test does not know the name of the run's own
    // folder.
    if (!ec && target.ends_with(name)) return true;
  }
  return false;
}

TEST_F(RemoteFiles, ARunKilledWhileItStoresTheOutputLeavesNoObject) {
  KIT_SKIP_UNDER_WINE("the test stops the program with a Unix signal");
  TestBucket bucket;
  // An hour of timeline: an output stored in many parts.
  dir.write("talk.vtt",
            "WEBVTT\n\n00:00.000 --> 00:01.000\nHi\n\n01:00:00.000 --> 01:00:01.000\nBye\n");
  // WAV is not compressed: 3601 s of 44100 two-byte samples come to about 318 MB, which gives the
  // polling below time to see the file open.
  const std::string key = prefix + "killed/talk.wav";
  // The fixture's dubcast returns only when the run has ended, too late to kill it, so the same
  // surroundings are set up here for a background run.
  ToolOptions options{.cwd = dir.path,
                      .env = kit::testing::s3rverEnvironment(kit::testing::sharedS3rver())};
  kit::testing::SpawnSetup setup = kit::testing::toolSetup(
      "dubcast",
      {"--vtt", "talk.vtt", "--voice", "espeak:en", "-t", "clips", "-o", bucket.url(key)}, options);
  setup.outPath = "/dev/null";
  kit::testing::BackgroundRun run(setup);
  ASSERT_TRUE(run.started());

  // The finished output, under its own name in the run's folder, is open
  // only while it is stored.
  bool caught = false;
  while (!caught && !run.ended()) caught = holdsOpen(run.pid(), "/1/talk.wav");
  // SIGKILL cannot be caught, so the program has no chance to tidy up: the object must be absent
  // because of how it is stored.
  if (caught) run.signal(SIGKILL);
  // The wait comes before the assertions, so that a failed one does not leave the process behind.
  const int status = run.wait();
  ASSERT_TRUE(caught) << "the output was never seen being stored";
  // The run may finish between the last look and the signal; it would then have stored its output
  // rightly, and the check below would mean nothing.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
  EXPECT_FALSE(bucket.get(key));
}

}  // namespace
