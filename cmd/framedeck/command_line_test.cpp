/*
 * Checks the order in which framedeck reports option problems, comparing the exit status and the
 * whole error text. No case gives -input, so runs end before any video is opened.
 */
#include "cmd/framedeck/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace framedeck {
namespace {

// Options are listed by name, not in the order they are registered, and a new option or changed
// default must be copied here.
const std::string kUsage =
    "Usage of framedeck:\n"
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

// Option problems are found before anything is looked at: ranges before
// the missing input, and a bad number before the ranges.
TEST(FramedeckCommandLine, OptionProblemsComeBeforeTheInput) {
  // The last case sits exactly on the minimum of 0 for both options, so the ranges pass and the
  // missing input is what remains: status 1 and the bare usage.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"-fps=0"}, 2, "invalid value \"0\" for flag -fps: must be at least 1\n" + kUsage},
      {{"-threshold", "most", "-fps=0"},
       2,
       "invalid value \"most\" for flag -threshold: parse error\n" + kUsage},
      {{"-video-window=0", "-video-changes=0"}, 1, kUsage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::ostringstream out, err;
    EXPECT_EQ(runCommandLine({"framedeck", c.args, out, err}), c.status);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), c.err);
  }
}

}  // namespace
}  // namespace framedeck
