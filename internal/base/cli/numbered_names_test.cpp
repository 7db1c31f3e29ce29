/*
 * Checks the conversion between numbers and names in both directions, then runs the removal on
 * real files in a scratch folder. Both tests use the pattern kParts, with a width of 3.
 */
#include "internal/base/cli/numbered_names.h"

#include <gtest/gtest.h>

#include "internal/base/platform/dir_listing.h"
#include "internal/base/platform/files.h"
#include "tests/support/scratch.h"

namespace base {
namespace {

constexpr NumberedNames kParts{"part_", 3, ".wav"};

// Past 999 the number outgrows the width, so "part_1000.wav" is valid while "part_0001.wav" is
// not. The 20 nines do not fit an int64_t.
TEST(NumberedNames, ReadsOnlyTheNamesItWrites) {
  const struct {
    const char* name;
    std::optional<int64_t> number;
  } cases[] = {
      {"part_001.wav", 1},
      {"part_999.wav", 999},
      {"part_1000.wav", 1000},
      {"part_01.wav", {}},
      {"part_0001.wav", {}},
      {"part_001.WAV", {}},
      {"part_+01.wav", {}},
      {"part_-01.wav", {}},
      {"part_.wav", {}},
      {"part_000.wav", {}},
      {"xpart_001.wav", {}},
      {"part_001.wav~", {}},
      {"part_99999999999999999999.wav", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(numberOf(kParts, c.name), c.number);
  }
  EXPECT_EQ(numberedName(kParts, 7), "part_007.wav");
  EXPECT_EQ(numberedName(kParts, 1234), "part_1234.wav");
}

TEST(NumberedNames, RemovesOnlyItsOwnNamesAboveTheLastNumber) {
  const kit::testing::ScratchDir dir;
  for (const char* name : {"part_001.wav", "part_002.wav", "part_003.wav", "part_1000.wav",
                           "part_0004.wav", "part_004.wav.txt", "notes.txt"}) {
    dir.write(name, "x");
  }
  // A folder whose name matches with number 5: its removal fails, and it must still be listed at
  // the end.
  ASSERT_TRUE(makeDirs(dir.file("part_005.wav")));
  removeNumberedAbove(dir.path, kParts, 2);
  // Only part_003.wav and part_1000.wav are gone; part_0004.wav has one zero too many to match.
  EXPECT_EQ(*listDir(dir.path),
            (std::vector<std::string>{"notes.txt", "part_0004.wav", "part_001.wav", "part_002.wav",
                                      "part_004.wav.txt", "part_005.wav"}));
}

}  // namespace
}  // namespace base
