#include "internal/splitting/part_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/scratch.h"

namespace splitting {
namespace {

using kit::testing::ScratchDir;

// The check made as each part's file is created, whatever the folder held
// when the run began: here the input appears under a part's name later.
TEST(PartWriter, NeverEmptiesTheInputWhenCreatingAPart) {
  ScratchDir dir;
  const std::string input = dir.write("part_001.wav", "the input's bytes");
  const auto id = base::fileIdOf(input);
  ASSERT_TRUE(id) << id.error().message;
  PartWriter writer(dir.path, audio::AudioFormat{.Rate = 1000, .Channels = 1, .BytesPerSample = 2},
                    *id);
  const std::vector<uint8_t> frames(20, 0);
  const auto appended = appendFrames(writer, frames);
  ASSERT_FALSE(appended.has_value());
  EXPECT_EQ(appended.error().message,
            "cannot write parts over the input: " + input + " is the input file");
  EXPECT_EQ(dir.read("part_001.wav"), "the input's bytes");
}

}  // namespace
}  // namespace splitting
