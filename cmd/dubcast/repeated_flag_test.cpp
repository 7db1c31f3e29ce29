/*
 * Runs allValues and the real parser over the same arguments and compares them. Each case must
 * parse first, as allValues requires, and the last value collected must be the one the parser
 * stored. The table mixes a flag without a value with options that take one, in long and short
 * form.
 */
#include "cmd/dubcast/repeated_flag.h"

#include <gtest/gtest.h>

#include "internal/base/cli/long_flags.h"

namespace dubcast {
namespace {

TEST(RepeatedFlag, CollectsEveryValueTheParserWouldSet) {
  // A value starts after the first "=", so "--each=b=c" gives "b=c", and an empty argument still
  // counts as a value.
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
  base::OptionTable table;
  base::addBool(table, {"all", 'a'}, &flag, false, "");
  base::addString(table, {"name", 'n'}, &text, "", "");
  base::addString(table, "each", &each, "", "");
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const auto parsed = base::parseCommandLine(table, c.args);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
    EXPECT_EQ(allValues(table, c.args, "each"), c.want);
    if (!c.want.empty()) {
      EXPECT_EQ(each, c.want.back());  // the parser's last value agrees
    }
  }
}

}  // namespace
}  // namespace dubcast
