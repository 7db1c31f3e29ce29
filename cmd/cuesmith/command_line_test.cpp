#include "cmd/cuesmith/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/support/scratch.h"

namespace cuesmith {
namespace {

using kit::testing::ScratchDir;

// Inputs and outputs that are folders: the run names the failing step on
// standard output, leaves standard error alone and writes nothing.
TEST(CuesmithCommandLine, FoldersWhereFilesBelongFailOnStandardOutput) {
  ScratchDir dir;
  const std::string transcript = dir.write("in.txt", "00:00:01:00 - 00:00:02:00\nA\n");
  std::filesystem::create_directory(dir.file("folder"));
  const struct {
    std::string input, output, message;
  } cases[] = {
      {dir.file("folder"), dir.file("out.vtt"),
       "Error reading input file: read " + dir.file("folder") + ": is a directory\n"},
      {transcript, dir.file("folder"),
       "Error writing output file: open " + dir.file("folder") + ": is a directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::ostringstream out, err;
    EXPECT_EQ(runCommandLine({"cuesmith", {"-input", c.input, "-output", c.output}, out, err}), 1);
    EXPECT_EQ(out.str(), c.message);
    EXPECT_EQ(err.str(), "");
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.vtt")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("folder")));
  }
}

}  // namespace
}  // namespace cuesmith
