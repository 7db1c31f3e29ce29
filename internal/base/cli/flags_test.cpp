/*
 * Runs parseFlags and printDefaults on small option tables and compares the targets, the leftover
 * arguments, the exit status and the exact text written. Options builds a table whose entries
 * point at its own members, so a test parses and then reads those members. The loops make a fresh
 * Options for each case, since parsing changes both the targets and the given marks.
 */
#include "internal/base/cli/flags.h"

#include <gtest/gtest.h>

#include <sstream>

namespace base {
namespace {

// A set with one option of every kind, like the programs declare them.
struct Options {
  std::string input;
  int64_t count = 0;
  double ratio = 0;
  Duration max{};
  bool progress = false;
  // Entries point at the members above, so an Options must stay in place: the table of a copy
  // would still write to the original.
  OptionTable set;

  // Each add call also writes the default to its member, so count starts at 3 and not at the 0 of
  // its initializer.
  Options() {
    addString(set, "input", &input, "", "audio file to split");
    addInt(set, "count", &count, 3, "how many");
    addFloat(set, "ratio", &ratio, 0.5, "a ratio");
    addDuration(set, "max", &max, std::chrono::minutes{5}, "maximum segment length");
    addBool(set, "progress", &progress, false, "show progress");
  }
};

// Sorted by name, not in declaration order. input and progress show no default because theirs are
// empty and false.
constexpr const char* kUsage =
    "Usage of prog:\n"
    "  -count int\n"
    "    \thow many (default 3)\n"
    "  -input string\n"
    "    \taudio file to split\n"
    "  -max duration\n"
    "    \tmaximum segment length (default 5m0s)\n"
    "  -progress\n"
    "    \tshow progress\n"
    "  -ratio float\n"
    "    \ta ratio (default 0.5)\n";

// The first non-option, "rest", ends the options, so "-x" is returned unread instead of being
// reported as unknown. 0x1F is 1 * 16 + 15 = 31.
TEST(Flags, AcceptsEveryOptionSyntax) {
  Options o;
  std::ostringstream err;
  const FlagParse p = parseFlags("prog", o.set,
                                 {"-input", "a.wav", "--count=0x1F", "-ratio", "1e-3", "--max",
                                  "1m30s", "-progress", "rest", "-x"},
                                 err);
  EXPECT_FALSE(p.exitStatus);
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(o.input, "a.wav");
  EXPECT_EQ(o.count, 31);
  EXPECT_DOUBLE_EQ(o.ratio, 0.001);
  EXPECT_EQ(o.max, std::chrono::seconds{90});
  EXPECT_TRUE(o.progress);
  EXPECT_EQ(p.args, (std::vector<std::string>{"rest", "-x"}));
  for (const Option& option : o.set.options) EXPECT_TRUE(option.given) << option.name;
}

// "--" is dropped from the leftovers, while a lone "-" is kept. An option with a value takes the
// next argument even when it starts with a dash, so "-input -progress" stores "-progress" and sets
// no switch.
TEST(Flags, StopsAtDoubleDashAndAtTheFirstNonOption) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> rest;
    std::string input;
  } cases[] = {
      {{"--", "-input", "x"}, {"-input", "x"}, ""},
      {{"-input", "a", "b", "-input", "c"}, {"b", "-input", "c"}, "a"},
      {{"-", "-input", "x"}, {"-", "-input", "x"}, ""},
      {{"-input=a", "-input=b"}, {}, "b"},
      {{"-input", "-progress"}, {}, "-progress"},
      {{"-input="}, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Options o;
    std::ostringstream err;
    const FlagParse p = parseFlags("prog", o.set, c.args, err);
    EXPECT_FALSE(p.exitStatus);
    EXPECT_EQ(p.args, c.rest);
    EXPECT_EQ(o.input, c.input);
  }
}

// The switch cases expect count 3 because it keeps its default. A leading 0 means octal: 017 is 1
// * 8 + 7 = 15.
TEST(Flags, ReadsNumbersWithBasePrefixesAndSwitchValues) {
  const struct {
    std::string arg;
    int64_t count;
    bool progress;
  } cases[] = {
      {"-count=017", 15, false},
      {"-count=0o17", 15, false},
      {"-count=0b101", 5, false},
      {"-count=-0x10", -16, false},
      {"-count=+7", 7, false},
      {"-count=0x_1_F", 31, false},
      {"-count=9223372036854775807", 9223372036854775807, false},
      {"-progress=t", 3, true},
      {"-progress=TRUE", 3, true},
      {"-progress=1", 3, true},
      {"-progress=False", 3, false},
      {"-progress=0", 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    Options o;
    std::ostringstream err;
    EXPECT_FALSE(parseFlags("prog", o.set, {c.arg}, err).exitStatus) << err.str();
    EXPECT_EQ(o.count, c.count);
    EXPECT_EQ(o.progress, c.progress);
  }
}

// 9223372036854775808 is 2^63, one above the largest int64_t, so it is a range error and not a
// syntax error. "-progress=" differs from a bare "-progress": its value is present but empty,
// which is no boolean.
TEST(Flags, ReportsEachErrorWithTheUsageAndStatusTwo) {
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"-length", "3"}, "flag provided but not defined: -length"},
      {{"--input"}, "flag needs an argument: -input"},
      {{"---input", "x"}, "bad flag syntax: ---input"},
      {{"-=x"}, "bad flag syntax: -=x"},
      {{"-max", "300"}, "invalid value \"300\" for flag -max: parse error"},
      {{"-count", "12a"}, "invalid value \"12a\" for flag -count: parse error"},
      {{"-count", "1_000"}, "invalid value \"1_000\" for flag -count: parse error"},
      {{"-count", "9223372036854775808"},
       "invalid value \"9223372036854775808\" for flag -count: value out of range"},
      {{"-ratio", "1e999"}, "invalid value \"1e999\" for flag -ratio: value out of range"},
      {{"-ratio", "one"}, "invalid value \"one\" for flag -ratio: parse error"},
      {{"-progress=yes"}, "invalid boolean value \"yes\" for -progress: parse error"},
      {{"-progress="}, "invalid boolean value \"\" for -progress: parse error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Options o;
    std::ostringstream err;
    const FlagParse p = parseFlags("prog", o.set, c.args, err);
    EXPECT_EQ(p.exitStatus, 2);
    EXPECT_EQ(err.str(), c.line + "\n" + kUsage);
  }
}

// Parsing ends at the help option, so "-nope" is not reported. The usage shows no default for
// input even after "-input x", as the notes come from the text stored at declaration and not from
// the current target.
TEST(Flags, HelpPrintsTheUsageWithStatusZero) {
  for (const char* arg : {"-h", "-help", "--help", "--h"}) {
    SCOPED_TRACE(arg);
    Options o;
    std::ostringstream err;
    EXPECT_EQ(parseFlags("prog", o.set, {"-input", "x", arg, "-nope"}, err).exitStatus, 0);
    EXPECT_EQ(err.str(), kUsage);
  }
}

TEST(Flags, DefaultsShowOnlyWhenNotTheZeroValue) {
  std::string s;
  int64_t i = 0;
  bool b = false;
  Duration d{};
  OptionTable set;
  addString(set, "out", &s, "dir \"x\"", "folder");
  addInt(set, "n", &i, 0, "count");
  addBool(set, "v", &b, true, "verbose");
  addDuration(set, "wait", &d, Duration{0}, "pause");
  std::ostringstream out;
  printDefaults(set, out);
  EXPECT_EQ(out.str(),
            "  -n int\n    \tcount\n"
            "  -out string\n    \tfolder (default \"dir \\\"x\\\"\")\n"
            "  -v\n    \tverbose (default true)\n"
            "  -wait duration\n    \tpause\n");
  // Nothing was parsed here: declaring the options has already stored their defaults.
  EXPECT_EQ(s, "dir \"x\"");
  EXPECT_TRUE(b);
}

}  // namespace
}  // namespace base
