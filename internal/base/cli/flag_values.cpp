/*
 * Parses the text of option values into bool, int64_t and double, and names the kinds of value for
 * usage texts. The parsers return ValueError::Syntax for malformed text and ValueError::Range for
 * a number that does not fit, and they write out only on success, so a caller's default survives a
 * failure. The two number parsers strip the sign themselves, share one check of underscore
 * placement and leave the digits to std::from_chars.
 */
#include "internal/base/cli/flag_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace base {
namespace {

// Underscores may only separate digits, and only after a base prefix.
bool underscoresOk(std::string_view s) {
  char last = '^';  // '^' start, '0' digit or prefix, '_' underscore, '!' other
  size_t i = 0;
  bool hex = false;
  if (s.size() >= 2 && s[0] == '0') {
    const char p = static_cast<char>(s[1] | 0x20);
    if (p == 'x' || p == 'o' || p == 'b') {
      hex = p == 'x';
      // The prefix counts as a digit, so 0x_1f passes, while _1, 1__0 and 1_ do not.
      last = '0';
      i = 2;
    }
  }
  for (; i < s.size(); i++) {
    const char c = s[i];
    // In hexadecimal e is a digit; in decimal it is an exponent mark, so 1e_5 is refused.
    const bool digit = (c >= '0' && c <= '9') || (hex && ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'));
    if (digit) {
      last = '0';
    } else if (c == '_') {
      if (last != '0') return false;
      last = '_';
    } else {
      if (last == '_') return false;
      last = '!';
    }
  }
  return last != '_';
}

bool equalsFold(std::string_view a, std::string_view b) {
  // Setting bit 0x20 folds ASCII letters. It would also match some punctuation pairs, but the
  // words compared here are lowercase letters, which have no other counterpart than their
  // capitals.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return (x | 0x20) == (y | 0x20); });
}

}  // namespace

const char* valueWord(FlagKind kind) {
  switch (kind) {
    case FlagKind::String:
      return "string";
    case FlagKind::Int:
      return "int";
    case FlagKind::Float:
      return "float";
    case FlagKind::DurationValue:
      return "duration";
    case FlagKind::Bool:
      return "";
  }
  return "";
}

ValueError parseBool(std::string_view s, bool& out) {
  static constexpr std::string_view kTrue[] = {"1", "t", "T", "TRUE", "true", "True"};
  static constexpr std::string_view kFalse[] = {"0", "f", "F", "FALSE", "false", "False"};
  if (std::find(std::begin(kTrue), std::end(kTrue), s) != std::end(kTrue)) {
    out = true;
    return ValueError::None;
  }
  if (std::find(std::begin(kFalse), std::end(kFalse), s) != std::end(kFalse)) {
    out = false;
    return ValueError::None;
  }
  return ValueError::Syntax;
}

ValueError parseInt(std::string_view s, int64_t& out) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  bool prefixed = false;
  if (s.size() >= 2 && s[0] == '0') {
    switch (s[1]) {
      case 'x':
      case 'X':
        base = 16, prefixed = true;
        break;
      case 'o':
      case 'O':
        base = 8, prefixed = true;
        break;
      case 'b':
      case 'B':
        base = 2, prefixed = true;
        break;
      default:
        // A leading zero alone means octal, and it stays among the digits: 017 is 15 and 08 is a
        // syntax error. A lone 0 is too short to get here and is read as decimal.
        base = 8;
    }
  }
  const bool withUnderscores = s.find('_') != std::string_view::npos;
  if (withUnderscores && (base == 10 || !underscoresOk(s))) return ValueError::Syntax;
  std::string digits;
  for (char c : s.substr(prefixed ? 2 : 0)) {
    if (c != '_') digits += c;
  }
  // Catches a bare sign or prefix, such as "-" or "0x".
  if (digits.empty()) return ValueError::Syntax;
  uint64_t magnitude = 0;
  // An unsigned target accepts no minus sign, so a second sign, as in --5, is a syntax error.
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  // Tested before the range: from_chars consumes the whole run of digits even when they overflow,
  // so a huge number with trailing text is reported as Syntax.
  if (ptr != digits.data() + digits.size()) return ValueError::Syntax;
  if (ec == std::errc::result_out_of_range) return ValueError::Range;
  const uint64_t limit = uint64_t{1} << 63;
  // The negative side reaches one further: 9223372036854775808 is accepted with a minus sign only.
  if (magnitude > (negative ? limit : limit - 1)) return ValueError::Range;
  // Negated as unsigned, because 2^63 has no positive int64_t to negate; the wrapped result
  // converts to the lowest value.
  out = negative ? static_cast<int64_t>(uint64_t{0} - magnitude) : static_cast<int64_t>(magnitude);
  return ValueError::None;
}

ValueError parseFloat(std::string_view s, double& out) {
  std::string_view body = s;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (equalsFold(body, "inf") || equalsFold(body, "infinity")) {
    out = negative ? -std::numeric_limits<double>::infinity()
                   : std::numeric_limits<double>::infinity();
    return ValueError::None;
  }
  if (equalsFold(body, "nan")) {
    out = std::numeric_limits<double>::quiet_NaN();
    return ValueError::None;
  }
  // Keeps out what from_chars would take by itself: a second minus sign, or forms such as nan(1).
  if (body.empty() || !(body[0] == '.' || (body[0] >= '0' && body[0] <= '9'))) {
    return ValueError::Syntax;
  }
  std::string text(body);
  if (text.find('_') != std::string::npos) {
    if (!underscoresOk(text)) return ValueError::Syntax;
    std::erase(text, '_');
  }
  auto format = std::chars_format::general;
  size_t skip = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] | 0x20) == 'x') {
    format = std::chars_format::hex;
    // from_chars reads hexadecimal without the 0x prefix, so 0x1p-2 is passed on as 1p-2 and gives
    // 0.25.
    skip = 2;
  }
  double value = 0;
  const char* first = text.data() + skip;
  const char* last = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(first, last, value, format);
  if (ptr != last || ec == std::errc::invalid_argument) return ValueError::Syntax;
  if (ec == std::errc::result_out_of_range) {
    // Overflow is an error; underflow reads as the nearest value.
    value = std::strtod(text.c_str(), nullptr);
    // Infinity marks the overflow: 1e400 is a Range error, while 1e-400 passes as 0.
    if (std::isinf(value)) return ValueError::Range;
  }
  out = negative ? -value : value;
  return ValueError::None;
}

}  // namespace base
