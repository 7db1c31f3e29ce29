/*
 * Checks both directions of the duration text separately against tables, then together by reading
 * formatted values back. The tables hold the ends of the 64-bit range next to everyday values,
 * since the magnitude of the lowest count is one more than that of the highest. Parse failures are
 * compared by their whole message, so a change of wording in the parser shows up here.
 */
#include "internal/base/core/duration.h"

#include <gtest/gtest.h>

#include <limits>

namespace base {
namespace {

using std::chrono::hours;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::nanoseconds;
using std::chrono::seconds;

TEST(DurationText, MatchesTheKitsTextForm) {
  // The rows sit on both sides of each change of form: 999 µs keeps its unit while 1000001 ns
  // moves to ms with six decimals, and one minute shows its zero seconds. Hours are the largest
  // unit, so 100 hours stay "100h0m0s".
  const struct {
    Duration d;
    const char* text;
  } cases[] = {
      {Duration{0}, "0s"},
      {nanoseconds{1}, "1ns"},
      {nanoseconds{1500}, "1.5\u00b5s"},
      {microseconds{999}, "999\u00b5s"},
      {milliseconds{100}, "100ms"},
      {milliseconds{300}, "300ms"},
      {nanoseconds{1'000'001}, "1.000001ms"},
      {milliseconds{2500}, "2.5s"},
      {milliseconds{12750}, "12.75s"},
      {seconds{1}, "1s"},
      {nanoseconds{1'000'000'001}, "1.000000001s"},
      {minutes{1}, "1m0s"},
      {minutes{6}, "6m0s"},
      {hours{1} + seconds{2}, "1h0m2s"},
      {hours{100}, "100h0m0s"},
      {-milliseconds{1500}, "-1.5s"},
      {-nanoseconds{5}, "-5ns"},
      {Duration{std::numeric_limits<int64_t>::max()}, "2562047h47m16.854775807s"},
      {Duration{std::numeric_limits<int64_t>::min()}, "-2562047h47m16.854775808s"},
  };
  for (const auto& c : cases) {
    // Names the failing row, as all rows share one expectation.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(durationText(c.d), c.text);
  }
}

TEST(ParseDuration, ReadsSignsFractionsAndUnitSequences) {
  // Digits may be missing on one side of the point (".5s", "1.s"), and both code points for micro
  // are accepted. The last two rows are the exact limits: a magnitude of 2^63 is accepted with a
  // minus only.
  const struct {
    const char* text;
    Duration want;
  } cases[] = {
      {"0", Duration{0}},
      {"-0", Duration{0}},
      {"+0", Duration{0}},
      {"5s", seconds{5}},
      {"1m30s", seconds{90}},
      {"1.5h", minutes{90}},
      {"250ms", milliseconds{250}},
      {"1us", microseconds{1}},
      {"1\u00b5s", microseconds{1}},
      {"1\u03bcs", microseconds{1}},
      {"3ns", nanoseconds{3}},
      {".5s", milliseconds{500}},
      {"1.s", seconds{1}},
      {"-1.5h", -minutes{90}},
      {"+4m30s", seconds{270}},
      {"1h2m3s4ms5us6ns", hours{1} + minutes{2} + seconds{3} + nanoseconds{4'005'006}},
      {"9223372036854775807ns", Duration{std::numeric_limits<int64_t>::max()}},
      {"-9223372036854775808ns", Duration{std::numeric_limits<int64_t>::min()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = parseDuration(c.text);
    // Stops the test here on a failure, because reading the value of a failed result is undefined.
    ASSERT_TRUE(got.has_value()) << got.error().message;
    EXPECT_EQ(got->count(), c.want.count());
  }
}

TEST(ParseDuration, RejectsMalformedText) {
  // Three rows are too large, each caught at a different step: the twenty nines while reading
  // digits, 3000000h when multiplied by its unit (1.08 × 10^19 ns, above 2^63), and 2^63 ns at the
  // final check for a positive total.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "time: invalid duration \"\""},
      {"300", "time: missing unit in duration \"300\""},
      {"1m30", "time: missing unit in duration \"1m30\""},
      {"5x", "time: unknown unit \"x\" in duration \"5x\""},
      {"5 s", "time: unknown unit \" s\" in duration \"5 s\""},
      {"s", "time: invalid duration \"s\""},
      {".s", "time: invalid duration \".s\""},
      {"-", "time: invalid duration \"-\""},
      {"9223372036854775808ns", "time: invalid duration \"9223372036854775808ns\""},
      {"3000000h", "time: invalid duration \"3000000h\""},
      {"99999999999999999999s", "time: invalid duration \"99999999999999999999s\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = parseDuration(c.text);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().message, c.message);
  }
}

TEST(Duration, TextReadsBackAsTheSameValue) {
  // The parser computes fractions in double precision, but formatted text never has more decimals
  // than its unit has zeros in nanoseconds, so unit / scale is a whole number and nothing is lost:
  // "1.234567891s" adds 234567891 × 1.
  for (int64_t n : {int64_t{1}, int64_t{999'999}, int64_t{1'234'567'891},
                    int64_t{-86'400'000'000'000}, std::numeric_limits<int64_t>::max()}) {
    SCOPED_TRACE(n);
    const std::string text = durationText(Duration{n});
    const auto back = parseDuration(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(back->count(), n);
  }
}

}  // namespace
}  // namespace base
