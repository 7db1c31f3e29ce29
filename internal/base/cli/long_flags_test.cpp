/*
 * Parses argument lists with parseCommandLine into a sample table and compares the targets or the
 * error message, and checks the output of usageText. sampleTable links its table to the members of
 * a given Options and writes the defaults there, so the Options must exist first and outlive the
 * table. Both loops build a new Options and table for each case, so no value carries over.
 */
#include "internal/base/cli/long_flags.h"

#include <gtest/gtest.h>

#include <sstream>

namespace base {
namespace {

using namespace std::chrono_literals;

struct Options {
  std::string input, note, output;
  int64_t count = 0;
  double speed = 0;
  Duration pause{0};
  bool loud = false, quiet = false, help = false;
};

// Returning the table by value keeps it usable, because its entries point into o and not into the
// table. note has no letter, to cover options that have only a long name.
OptionTable sampleTable(Options& o) {
  OptionTable table;
  addString(table, {"input", 'i'}, &o.input, "", "Input file");
  addString(table, "note", &o.note, "", "A note");
  addString(table, {"output", 'o'}, &o.output, "out.txt", "Output file");
  addInt(table, {"count", 'c'}, &o.count, 0, "How many");
  addFloat(table, {"speed", 'S'}, &o.speed, 1, "How fast");
  addDuration(table, {"pause", 'p'}, &o.pause, Duration{0}, "How long");
  addBool(table, {"loud", 'l'}, &o.loud, false, "Be loud");
  addBool(table, {"quiet", 'q'}, &o.quiet, false, "Be quiet");
  addBool(table, {"help", 'h'}, &o.help, false, "help for tool");
  return table;
}

// Positional arguments are skipped between options, and a value may start with a dash, so "-i -x"
// stores "-x". In a group, switches apply letter by letter until an option with a value: "-lqi f"
// sets loud and quiet, then i takes "f". A zero duration needs no unit.
TEST(LongFlags, AcceptsEverySyntaxForm) {
  struct Case {
    std::vector<std::string> args;
    Options want;
  };
  // Builds an expected result from the defaults sampleTable writes, so a case states only what its
  // arguments change. A default changed there must be changed here too.
  auto with = [](auto change) {
    Options o;
    o.output = "out.txt";
    o.speed = 1;
    change(o);
    return o;
  };
  const Case cases[] = {
      {{"--input", "a b"}, with([](Options& o) { o.input = "a b"; })},
      {{"--input=x=y"}, with([](Options& o) { o.input = "x=y"; })},
      {{"-ix"}, with([](Options& o) { o.input = "x"; })},
      {{"-i=x"}, with([](Options& o) { o.input = "x"; })},
      {{"-i", "-x"}, with([](Options& o) { o.input = "-x"; })},
      {{"--input="}, with([](Options& o) { o.input = ""; })},
      {{"--note", "n", "--input", "1", "--input", "2"},
       with([](Options& o) { o.note = "n", o.input = "2"; })},
      {{"pos", "-l", "pos2", "--count", "7"}, with([](Options& o) { o.loud = true, o.count = 7; })},
      {{"--", "--count", "7"}, with([](Options&) {})},
      {{"-"}, with([](Options&) {})},
      {{"-lq"}, with([](Options& o) { o.loud = o.quiet = true; })},
      {{"-lqi", "f"}, with([](Options& o) { o.loud = o.quiet = true, o.input = "f"; })},
      {{"-l", "--loud=false"}, with([](Options&) {})},
      {{"-l=0", "--quiet=T"}, with([](Options& o) { o.quiet = true; })},
      {{"--count", "-3"}, with([](Options& o) { o.count = -3; })},
      {{"-c", "0x1F"}, with([](Options& o) { o.count = 31; })},
      {{"-c0o17"}, with([](Options& o) { o.count = 15; })},
      {{"-c", "017"}, with([](Options& o) { o.count = 15; })},
      {{"-c", "0b101"}, with([](Options& o) { o.count = 5; })},
      {{"-c", "-9223372036854775808"},
       with([](Options& o) { o.count = std::numeric_limits<int64_t>::min(); })},
      {{"-S", "11e-1"}, with([](Options& o) { o.speed = 1.1; })},
      {{"--speed=.5"}, with([](Options& o) { o.speed = 0.5; })},
      {{"-p", "1m30s"}, with([](Options& o) { o.pause = 90s; })},
      {{"-p", "-2s"}, with([](Options& o) { o.pause = -2s; })},
      {{"--pause=0"}, with([](Options&) {})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Options o;
    OptionTable table = sampleTable(o);
    const auto parsed = parseCommandLine(table, c.args);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
    // No case asks for help, so a set value would mean that an argument reached the wrong option.
    EXPECT_FALSE(o.help);
    EXPECT_EQ(o.input, c.want.input);
    EXPECT_EQ(o.note, c.want.note);
    EXPECT_EQ(o.count, c.want.count);
    // Exact equality requires "11e-1" to be rounded to the same double as the literal 1.1.
    EXPECT_EQ(o.speed, c.want.speed);
    EXPECT_EQ(o.pause, c.want.pause);
    EXPECT_EQ(o.loud, c.want.loud);
    EXPECT_EQ(o.quiet, c.want.quiet);
  }
}

// Letters are case-sensitive: "-L" is unknown although l exists. "-li" fails at i, since l takes
// no value and nothing follows the group. A long name after one dash is refused before its letters
// are read; otherwise "-input" would set input to "nput". The case ending in "-z" reports the bad
// count, because parsing stops at the first error.
TEST(LongFlags, ReportsTheFirstMalformedOption) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--nope=1"}, "unknown flag: --nope"},
      {{"-x"}, "unknown shorthand flag: 'x' in -x"},
      {{"-lx"}, "unknown shorthand flag: 'x' in -lx"},
      {{"-L"}, "unknown shorthand flag: 'L' in -L"},
      {{"--input"}, "flag needs an argument: --input"},
      {{"-i"}, "flag needs an argument: 'i' in -i"},
      {{"-li"}, "flag needs an argument: 'i' in -li"},
      {{"---x"}, "bad flag syntax: ---x"},
      {{"--=x"}, "bad flag syntax: --=x"},
      {{"--count", "x"}, "invalid argument \"x\" for \"-c, --count\" flag: not an integer"},
      {{"-c", "9223372036854775808"},
       "invalid argument \"9223372036854775808\" for \"-c, --count\" flag: out of the range of a "
       "64-bit integer"},
      {{"-c", "1_000"}, "invalid argument \"1_000\" for \"-c, --count\" flag: not an integer"},
      {{"-S", "fast"}, "invalid argument \"fast\" for \"-S, --speed\" flag: not a number"},
      {{"-S", "1e999"},
       "invalid argument \"1e999\" for \"-S, --speed\" flag: out of the range of a 64-bit "
       "floating-point number"},
      {{"-p", "5"},
       "invalid argument \"5\" for \"-p, --pause\" flag: time: missing unit in duration \"5\""},
      {{"--loud=yes"},
       "invalid argument \"yes\" for \"-l, --loud\" flag: not a boolean (use true or false)"},
      {{"--input", "a", "-c", "x", "-z"},
       "invalid argument \"x\" for \"-c, --count\" flag: not an integer"},
      // A long name after one dash is not read as one-letter options.
      {{"-input", "a.txt"},
       "unknown flag: -input (long options take two dashes: did you mean --input?)"},
      {{"-output=x"},
       "unknown flag: -output (long options take two dashes: did you mean --output?)"},
      {{"-loud"}, "unknown flag: -loud (long options take two dashes: did you mean --loud?)"},
      {{"-help"}, "unknown flag: -help (long options take two dashes: did you mean --help?)"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    Options o;
    OptionTable table = sampleTable(o);
    const auto parsed = parseCommandLine(table, args);
    // The error may be read only once the result is known to hold one, so a success must end the
    // test here.
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().message, message);
  }
}

// The longest first column, "  -p, --pause duration", has 22 characters, so every help text starts
// after 25: "  -c, --count int" has 17 and gets 8 spaces. Sorting goes by the long name, which
// puts -S last as "speed".
TEST(LongFlags, UsageListsEveryOptionSortedAndAligned) {
  Options o;
  EXPECT_EQ(usageText("tool", sampleTable(o)),
            "Usage:\n"
            "  tool [flags]\n"
            "\n"
            "Flags:\n"
            "  -c, --count int        How many\n"
            "  -h, --help             help for tool\n"
            "  -i, --input string     Input file\n"
            "  -l, --loud             Be loud\n"
            "      --note string      A note\n"
            "  -o, --output string    Output file (default \"out.txt\")\n"
            "  -p, --pause duration   How long\n"
            "  -q, --quiet            Be quiet\n"
            "  -S, --speed float      How fast (default 1)\n");
}

}  // namespace
}  // namespace base
