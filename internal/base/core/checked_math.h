// 64-bit integer arithmetic that reports overflow instead of wrapping, in
// standard C++ so that any compiler builds it.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

namespace base {

inline std::optional<std::int64_t> checkedAdd(std::int64_t a, std::int64_t b) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  if ((b > 0 && a > kMax - b) || (b < 0 && a < kMin - b)) return std::nullopt;
  return a + b;
}

inline std::optional<std::int64_t> checkedSub(std::int64_t a, std::int64_t b) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  if ((b < 0 && a > kMax + b) || (b > 0 && a < kMin + b)) return std::nullopt;
  return a - b;
}

inline std::optional<std::int64_t> checkedMul(std::int64_t a, std::int64_t b) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  if (a == 0 || b == 0) return 0;
  const bool overflows =
      a > 0 ? (b > 0 ? a > kMax / b : b < kMin / a) : (b > 0 ? a < kMin / b : b < kMax / a);
  if (overflows) return std::nullopt;
  return a * b;
}

// value × num / den truncated toward zero, exact for num and den from 1 to
// 2^32, saturating where the result leaves 64 bits: the product is formed
// as (value / den) × num + (value % den) × num / den, whose parts fit.
inline std::int64_t scaleSaturated(std::int64_t value, std::uint64_t num, std::uint64_t den) {
  constexpr auto kMaxU = std::numeric_limits<std::uint64_t>::max();
  const bool negative = value < 0;
  const std::uint64_t magnitude = negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                                           : static_cast<std::uint64_t>(value);
  const std::uint64_t whole = magnitude / den;
  const std::uint64_t rest = magnitude % den * num / den;
  std::uint64_t result = kMaxU;
  if (whole <= (kMaxU - rest) / num) result = whole * num + rest;
  const auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (!negative)
    return result > limit ? std::numeric_limits<std::int64_t>::max()
                          : static_cast<std::int64_t>(result);
  if (result > limit) return std::numeric_limits<std::int64_t>::min();
  return -static_cast<std::int64_t>(result);
}

}  // namespace base
