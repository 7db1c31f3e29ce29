/*
 * Checks the 64-bit helpers at the values where a result just fits or just doesn't, then runs the
 * scaling over a table of quotients worked out beforehand. The checked functions answer an
 * overflow with nullopt, scaleSaturated with the nearest limit.
 */
#include "internal/base/core/checked_math.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace base {
namespace {

constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
constexpr auto kMin = std::numeric_limits<std::int64_t>::min();

TEST(CheckedMath, OverflowIsReportedAtTheEdgesOnly) {
  EXPECT_EQ(checkedAdd(kMax - 1, 1), kMax);
  EXPECT_EQ(checkedAdd(kMax, 1), std::nullopt);
  EXPECT_EQ(checkedAdd(kMin, -1), std::nullopt);
  EXPECT_EQ(checkedSub(kMin + 1, 1), kMin);
  EXPECT_EQ(checkedSub(kMin, 1), std::nullopt);
  // 0 - kMin would be 2^63, one more than kMax.
  EXPECT_EQ(checkedSub(0, kMin), std::nullopt);
  EXPECT_EQ(checkedMul(kMax, 1), kMax);
  EXPECT_EQ(checkedMul(kMin, -1), std::nullopt);
  EXPECT_EQ(checkedMul(-1, kMin), std::nullopt);
  // 2^32 × 2^31 is 2^63, one past kMax; with the sign turned, as in the next check, it is exactly
  // kMin and has to pass.
  EXPECT_EQ(checkedMul(std::int64_t{1} << 32, std::int64_t{1} << 31), std::nullopt);
  EXPECT_EQ(checkedMul(-(std::int64_t{1} << 32), std::int64_t{1} << 31), kMin);
}

// The values a 128-bit product gives, truncated toward zero and saturated.
TEST(CheckedMath, ScaleIsExactTruncatesTowardZeroAndSaturates) {
  // The row kMax × 48000 / 10^9 exercises both parts of the split: 9223372036 × 48000 is
  // 442721857728000, and the remainder's 854775807 × 48000 / 10^9 adds 41029.
  const struct {
    std::int64_t value;
    std::uint64_t num, den;
    std::int64_t want;
  } cases[] = {
      {7, 1, 2, 3},
      {-7, 1, 2, -3},
      {3'000'000'000, 44100, 1'000'000'000, 132300},
      {999'999'999, 44100, 1'000'000'000, 44099},
      {-999'999'999, 44100, 1'000'000'000, -44099},
      {132301, 1'000'000'000, 44100, 3'000'022'675},
      // 2^63 - 1 frames at 1 Hz: 9223372036854775807 s, beyond 64 bits in ns.
      {kMax, 1'000'000'000, 1, kMax},
      {kMin, 1'000'000'000, 1, kMin},
      // Products far beyond 64 bits whose quotients fit.
      {kMax, 48000, 1'000'000'000, 442'721'857'769'029},
      {-kMax, 7, 1'000'000'007, -64'563'603'806},
      {1'000'000'000'999'999'999, 0xFFFFFFFF, 1'000'000'000, 4'294'967'299'294'967'290},
      {kMax, 1, 3, 3'074'457'345'618'258'602},
      {kMax, 0xFFFFFFFF, 1'000'000'000, kMax},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " * " + std::to_string(c.num) + " / " +
                 std::to_string(c.den));
    EXPECT_EQ(scaleSaturated(c.value, c.num, c.den), c.want);
  }
}

}  // namespace
}  // namespace base
