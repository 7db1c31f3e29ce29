#include "cmd/chopwave/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <streambuf>

#include "tests/support/scratch.h"
#include "tests/support/test_wav.h"

namespace chopwave {
namespace {

using kit::testing::ScratchDir;

// Standard output as a full disk or a closed pipe makes it: nothing goes.
struct RefusingBuffer : std::streambuf {
  int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST(ChopwaveCommandLine, AListingThatCannotBeWrittenFailsAndKeepsTheParts) {
  ScratchDir dir;
  // 2.5 s of 16-bit mono at 1000 frames per second without a pause.
  std::string frames;
  for (int i = 0; i < 2500; i++) frames += kit::testing::sample(16, i % 2 ? 5000 : -5000);
  const std::string input = dir.write("talk.wav", kit::testing::wavFile(1, 1000, 16, frames));
  RefusingBuffer refusing;
  std::ostream out(&refusing);
  std::ostringstream err;
  EXPECT_EQ(runCommandLine({"chopwave",
                            {"-input", input, "-out", dir.file("p"), "-max=1s", "-tolerance=0s"},
                            out,
                            err}),
            1);
  EXPECT_EQ(err.str(), "");
  for (const char* part : {"p/part_001.wav", "p/part_002.wav", "p/part_003.wav"}) {
    EXPECT_FALSE(dir.read(part).empty()) << part;
  }
}

}  // namespace
}  // namespace chopwave
