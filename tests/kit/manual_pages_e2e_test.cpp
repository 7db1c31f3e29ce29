// The manual pages the build writes from the programs' own help, rendered
// by man(1) as a user reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "internal/base/platform/process.h"
#include "tests/kit/help_options.h"
#include "tests/support/run_tool.h"

namespace {

using kit::testing::runTool;

// Each page renders without a complaint, has its name line, its own
// description and examples, and every option the program's help lists.
TEST(ManualPages, ManRendersEachPageWithEveryOptionOfTheHelp) {
  if (!base::lookPath("man")) GTEST_SKIP() << "man is not on the PATH";
  for (const char* program : kit::testing::kPrograms) {
    SCOPED_TRACE(program);
    const std::string page = std::string(KIT_BUILD_DIR) + "/share/man/man1/" + program + ".1";
    const auto run = runTool("/usr/bin/env", {"man", "--warnings", "-l", page},
                             {.env = {{"MANWIDTH", "300"}, {"MANPAGER", "cat"}, {"PAGER", "cat"}}});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("NAME\n       " + std::string(program) + " - "), std::string::npos)
        << run.out;
    for (const char* section : {"SYNOPSIS\n", "DESCRIPTION\n", "EXAMPLES\n", "SEE ALSO\n"}) {
      EXPECT_NE(run.out.find(section), std::string::npos) << section;
    }
    // Each option starts a line of the option list ("-v, --vtt string").
    for (const std::string& option : kit::testing::helpOptions(program)) {
      const bool listed = std::ranges::any_of(std::string_view(" ,\n"), [&](char after) {
        return run.out.find("\n       " + option + after) != std::string::npos ||
               run.out.find(", " + option + after) != std::string::npos;
      });
      EXPECT_TRUE(listed) << option << "\n" << run.out;
    }
  }
}

}  // namespace
