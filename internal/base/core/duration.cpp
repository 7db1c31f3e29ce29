/*
 * Turns nanosecond counts into text and text back into counts. Formatting fills a fixed buffer
 * from its end towards its start, so the last unit is written first, and the helpers take and
 * return the index of the first byte in use. Parsing goes left to right, adding up number and unit
 * pairs, and applies the sign at the end. Both work on an unsigned magnitude, because 2^63, that
 * of the most negative count, doesn't fit a signed 64-bit value.
 */
#include "internal/base/core/duration.h"

#include <cstdint>
#include <limits>

#include "internal/base/core/text.h"

namespace base {
namespace {

// Writes v / 10^prec into the tail of buf, with the fraction's trailing
// zeros (and a bare point) left out; returns the start of the text and v
// divided by 10^prec.
size_t putFraction(char* buf, size_t w, uint64_t v, int prec, uint64_t& rest) {
  // Digits come out lowest first, so zeros are skipped until the first nonzero one: v = 1500 with
  // prec 3 writes "5", then ".", and leaves 1 in rest.
  bool print = false;
  for (int i = 0; i < prec; i++) {
    unsigned digit = static_cast<unsigned>(v % 10);
    print = print || digit != 0;
    if (print) buf[--w] = static_cast<char>('0' + digit);
    v /= 10;
  }
  if (print) buf[--w] = '.';
  rest = v;
  return w;
}

size_t putInt(char* buf, size_t w, uint64_t v) {
  // The loop below writes nothing for zero, yet "1m0s" needs its 0.
  if (v == 0) {
    buf[--w] = '0';
    return w;
  }
  while (v > 0) {
    buf[--w] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return w;
}

}  // namespace

std::string durationText(Duration d) {
  // The longest text, that of the most negative count, takes 25 bytes.
  char buf[32];
  size_t w = sizeof buf;
  const int64_t n = d.count();
  // The magnitude as unsigned, so that the most negative value is exact.
  uint64_t u = n < 0 ? uint64_t{0} - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  if (u < 1'000'000'000) {
    if (u == 0) return "0s";
    int prec = 0;
    buf[--w] = 's';
    // Makes room for the letter before the s; the micro sign takes one byte more.
    --w;
    if (u < 1'000) {
      buf[w] = 'n';
    } else if (u < 1'000'000) {
      prec = 3;
      // "µ" is two bytes in UTF-8.
      w--;
      buf[w] = '\xc2';
      buf[w + 1] = '\xb5';
    } else {
      prec = 6;
      buf[w] = 'm';
    }
    // u is both the value read and the place for the quotient, which works because putFraction
    // takes v as a copy.
    w = putFraction(buf, w, u, prec, u);
    w = putInt(buf, w, u);
  } else {
    buf[--w] = 's';
    w = putFraction(buf, w, u, 9, u);
    // Once a larger unit is present the smaller ones are printed even when zero: 3602 s writes 2s,
    // then 0m, then 1h.
    w = putInt(buf, w, u % 60);
    u /= 60;
    if (u > 0) {
      buf[--w] = 'm';
      w = putInt(buf, w, u % 60);
      u /= 60;
      if (u > 0) {
        buf[--w] = 'h';
        w = putInt(buf, w, u);
      }
    }
  }
  if (n < 0) buf[--w] = '-';
  return std::string(buf + w, sizeof buf - w);
}

namespace {

struct Unit {
  std::string_view name;
  uint64_t nanos;
};

constexpr Unit kUnitTable[] = {
    {"ns", 1},
    {"us", 1'000},
    {"\xc2\xb5s", 1'000},  // U+00B5 micro sign
    {"\xce\xbcs", 1'000},  // U+03BC Greek small letter mu
    {"ms", 1'000'000},
    {"s", 1'000'000'000},
    {"m", 60'000'000'000},
    {"h", 3'600'000'000'000},
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Result<Duration> parseDuration(std::string_view text) {
  auto invalid = [&] { return fail("time: invalid duration " + quote(text)); };
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  // Zero is the one number taken without a unit, with or without a sign.
  if (s == "0") return Duration{0};
  if (s.empty()) return invalid();

  uint64_t total = 0;
  while (!s.empty()) {
    if (!(s[0] == '.' || isDigit(s[0]))) return invalid();
    // The integer part, checked against overflow of 2^63.
    uint64_t whole = 0;
    size_t i = 0;
    bool overflow = false;
    while (i < s.size() && isDigit(s[i])) {
      // Tested before multiplying, and the flag stays set, so a later wrap of whole can't hide the
      // overflow while the remaining digits are read.
      if (whole > (uint64_t{1} << 63) / 10) overflow = true;
      whole = whole * 10 + static_cast<uint64_t>(s[i] - '0');
      if (whole > uint64_t{1} << 63) overflow = true;
      i++;
    }
    if (overflow) return invalid();
    const bool hadWhole = i > 0;
    s.remove_prefix(i);
    // The fraction, as digits and a scale, keeping what fits.
    uint64_t frac = 0;
    double scale = 1;
    bool hadFrac = false;
    if (!s.empty() && s[0] == '.') {
      s.remove_prefix(1);
      size_t j = 0;
      bool saturated = false;
      while (j < s.size() && isDigit(s[j])) {
        // Digits that no longer fit are passed over without raising scale, so frac / scale remains
        // the same fraction, only cut short.
        if (!saturated) {
          if (frac > (std::numeric_limits<uint64_t>::max() - 9) / 10) {
            saturated = true;
          } else {
            frac = frac * 10 + static_cast<uint64_t>(s[j] - '0');
            scale *= 10;
          }
        }
        j++;
      }
      hadFrac = j > 0;
      s.remove_prefix(j);
    }
    // A point with no digit on either side, as in ".s", is no number.
    if (!hadWhole && !hadFrac) return invalid();

    size_t k = 0;
    while (k < s.size() && s[k] != '.' && !isDigit(s[k])) k++;
    // The unit runs up to the next digit or point, spaces included, so "5 s" asks the table for "
    // s" and fails.
    std::string_view unitName = s.substr(0, k);
    if (unitName.empty()) return fail("time: missing unit in duration " + quote(text));
    const Unit* unit = nullptr;
    for (const Unit& u : kUnitTable) {
      if (u.name == unitName) unit = &u;
    }
    if (unit == nullptr) {
      return fail("time: unknown unit " + quote(unitName) + " in duration " + quote(text));
    }
    s.remove_prefix(k);

    // Dividing the limit keeps the product below from wrapping; for hours, 2562047 is the largest
    // whole number that passes.
    if (whole > (uint64_t{1} << 63) / unit->nanos) return invalid();
    // For "1.5h" this gives 3.6 × 10^12, and the fraction adds 5 × (3.6 × 10^12 / 10) = 1.8 ×
    // 10^12.
    uint64_t value = whole * unit->nanos;
    if (frac > 0) {
      // The fraction adds frac * unit / scale, computed in double precision.
      value += static_cast<uint64_t>(static_cast<double>(frac) *
                                     (static_cast<double>(unit->nanos) / scale));
      if (value > uint64_t{1} << 63) return invalid();
    }
    total += value;
    if (total > uint64_t{1} << 63) return invalid();
  }
  // Negating while still unsigned lets a total of 2^63 become the most negative count; without the
  // minus that total is one too large and is refused below.
  if (negative) return Duration{static_cast<int64_t>(uint64_t{0} - total)};
  if (total > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return invalid();
  return Duration{static_cast<int64_t>(total)};
}

}  // namespace base
