// chopwave on a recording kept in a bucket: fetched once, split as the
// local file is, the parts by default where the program runs.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/bucket_objects.h"
#include "tests/support/run_tool.h"
#include "tests/support/scratch.h"
#include "tests/support/test_wav.h"

namespace {

using kit::testing::runTool;
using kit::testing::ScratchDir;

TEST(ChopwaveRemoteInput, SplitsAnObjectAsItsLocalCopy) {
  const auto& peer = kit::testing::sharedS3rver();
  if (!peer.problem.empty()) GTEST_SKIP() << "no S3 peer: " << peer.problem;
  kit::testing::TestBucket bucket;
  const std::string key = fmt::format("chopwave-{}/talk.wav", ::getpid());
  // Two and a half seconds of 16-bit mono at 1000 frames a second.
  std::string data;
  for (int i = 0; i < 2500; i++) data += kit::testing::sample(16, i % 2 ? 4000 : -4000);
  const std::string wav = kit::testing::wavFile(1, 1000, 16, data);
  bucket.put(key, wav);
  ScratchDir dir;
  const kit::testing::ToolOptions options{.cwd = dir.path,
                                          .env = kit::testing::s3rverEnvironment(peer)};

  const auto run =
      runTool("chopwave", {"-input", bucket.url(key), "-max", "1s", "-tolerance", "0s"}, options);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto part = [](int n) {
    return kit::testing::shownPath(fmt::format("talk.wav_parts/part_{:03}.wav", n));
  };
  EXPECT_EQ(run.out, part(1) + "\t0s - 1s\n" + part(2) + "\t1s - 2s\n" + part(3) + "\t2s - 2.5s\n");
  EXPECT_EQ(kit::testing::readWav(dir.file("talk.wav_parts/part_003.wav")).frames,
            data.substr(4000));

  const auto missing = runTool("chopwave", {"-input", bucket.url(key + ".gone")}, options);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find(bucket.url(key + ".gone") + ": no such object"), std::string::npos)
      << missing.err;
}

}  // namespace
