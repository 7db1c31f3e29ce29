#include "cmd/dubcast/repeated_flag.h"

#include <gtest/gtest.h>

namespace dubcast {
namespace {

TEST(RepeatedFlag, CollectsEveryValueTheParserWouldSet) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> want;
  } cases[] = {
      {{"--each", "a", "-n", "x", "--each=b=c", "--each", ""}, {"a", "b=c", ""}},
      {{"--name", "--each", "--each", "a"}, {"a"}},  // a value that looks like the option
      {{"-n", "--each", "-an", "--each", "a"}, {}},  // -n takes the argument after it
      {{"-nx", "--each", "a", "-a", "--each", "b"}, {"a", "b"}},
      {{"-a=true", "--each", "a", "--", "--each", "b"}, {"a"}},
      {{"positional", "--each", "a", "-"}, {"a"}},
  };
  bool flag = false;
  std::string text, each;
  base::Command command{"tool", "", {}};
  base::addBoolFlag(command, "all", 'a', &flag, false, "");
  base::addStringFlag(command, "name", 'n', &text, "", "");
  base::addStringFlag(command, "each", 0, &each, "", "");
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const auto parsed = base::parseCommandLine(command, c.args);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
    EXPECT_EQ(allValues(command, c.args, "each"), c.want);
    if (!c.want.empty()) {
      EXPECT_EQ(each, c.want.back());  // the parser's last value agrees
    }
  }
}

}  // namespace
}  // namespace dubcast
