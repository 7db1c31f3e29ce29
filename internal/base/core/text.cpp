/*
 * Converts between UTF-8 bytes and code points, and escapes, trims, lower-cases and compares text,
 * mostly byte by byte. quote and trimSpace both take text apart with decodeRune, one sequence at a
 * time; an invalid byte comes back with size 1, so their loops can step past or stop at it without
 * reading beyond the view. trimSpace and trimBlanks return views into the caller's bytes, which
 * must outlive the result, while the other text producers build new strings. floatText stands
 * apart and rearranges the digits of std::to_chars.
 */
#include "internal/base/core/text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace base {

// The lead byte fixes the length, its own payload bits and the smallest code point that length may
// carry; each further byte adds six bits. C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
DecodedRune decodeRune(std::string_view s) {
  constexpr DecodedRune kInvalid{0xFFFD, 1};
  // Size is 1 even though there is no byte to consume, so a caller must test for empty text before
  // it removes d.size bytes.
  if (s.empty()) return kInvalid;
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {b0, 1};
  size_t size;
  char32_t rune;
  char32_t min;
  // C0 and C1 could only begin overlong forms of ASCII, and F5 upwards would exceed U+10FFFF, so
  // neither range is accepted as a lead byte.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    size = 2, rune = b0 & 0x1Fu, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    size = 3, rune = b0 & 0x0Fu, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    size = 4, rune = b0 & 0x07u, min = 0x10000;
  } else {
    return kInvalid;
  }
  if (s.size() < size) return kInvalid;
  for (size_t i = 1; i < size; i++) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return kInvalid;
    rune = (rune << 6) | (b & 0x3Fu);
  }
  // The bytes can be well formed and the value still illegal: E0 80 80 yields 0, below min 0x800;
  // ED A0 80 yields the surrogate D800; F4 90 80 80 yields 0x110000.
  if (rune < min || rune > 0x10FFFF || (rune >= 0xD800 && rune <= 0xDFFF)) return kInvalid;
  return {rune, size};
}

// The value is not checked, so the caller must pass a real code point. U+20AC takes the three-byte
// branch: E0|2, 80|02, 80|2C, that is E2 82 AC.
void appendRune(std::string& out, char32_t r) {
  if (r < 0x80) {
    out += static_cast<char>(r);
  } else if (r < 0x800) {
    out += static_cast<char>(0xC0 | (r >> 6));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else if (r < 0x10000) {
    out += static_cast<char>(0xE0 | (r >> 12));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (r >> 18));
    out += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  }
}

std::string percentEncode(std::string_view text, std::string_view keep) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (alnum || keep.find(c) != std::string_view::npos) {
      out += c;
    } else {
      // char may be signed, and a negative value would index before kHex. Byte C3 splits into 12
      // and 3 and is written %C3.
      const auto b = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

bool isSpaceRune(char32_t r) {
  switch (r) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return r >= 0x2000 && r <= 0x200A;
  }
}

std::string_view trimSpace(std::string_view s) {
  // ASCII first: the common case needs no decoding.
  while (!s.empty()) {
    const auto c = static_cast<unsigned char>(s.front());
    if (c < 0x80) {
      if (!isSpaceRune(c)) break;
      s.remove_prefix(1);
      continue;
    }
    // An invalid byte decodes to U+FFFD, which is not white space, so trimming stops there and
    // keeps it.
    const DecodedRune d = decodeRune(s);
    if (!isSpaceRune(d.rune)) break;
    s.remove_prefix(d.size);
  }
  while (!s.empty()) {
    const auto c = static_cast<unsigned char>(s.back());
    if (c < 0x80) {
      if (!isSpaceRune(c)) break;
      s.remove_suffix(1);
      continue;
    }
    // Step back to the start of the last sequence (at most four bytes).
    size_t start = s.size() - 1;
    while (start > 0 && s.size() - start < 4 &&
           (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) {
      start--;
    }
    const DecodedRune d = decodeRune(s.substr(start));
    // The decoded sequence must reach exactly to the end. For "x\xa0" the walk back lands on x,
    // whose size 1 leaves a byte over, so nothing is trimmed.
    if (start + d.size != s.size() || !isSpaceRune(d.rune)) break;
    s.remove_suffix(d.size);
  }
  return s;
}

namespace {

// Control, format, separator, private-use and non-characters are escaped;
// everything else a terminal can show is kept.
bool isPrintable(char32_t r) {
  if (r < 0x20 || (r >= 0x7F && r <= 0xA0) || r == 0xAD) return false;
  if (r == 0x1680 || (r >= 0x2000 && r <= 0x200F) || (r >= 0x2028 && r <= 0x202F)) return false;
  if ((r >= 0x205F && r <= 0x206F) || r == 0x3000 || r == 0xFEFF) return false;
  if ((r >= 0x0600 && r <= 0x0605) || r == 0x061C || r == 0x06DD || r == 0x070F || r == 0x180E) {
    return false;
  }
  if ((r >= 0xE000 && r <= 0xF8FF) || (r >= 0xFFF9 && r <= 0xFFFB)) return false;
  // The mask catches the last two code points of every plane, such as U+FFFE and U+1FFFF; from
  // U+F0000 on lie the private-use planes.
  if ((r & 0xFFFE) == 0xFFFE || r >= 0xF0000) return false;
  return true;
}

void appendHex(std::string& out, const char* prefix, unsigned value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%s%0*x", prefix, digits, value);
  out += buf;
}

}  // namespace

std::string quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  while (!text.empty()) {
    const DecodedRune d = decodeRune(text);
    // Size separates a bad byte from a genuine U+FFFD in the text, which takes three bytes and is
    // printed as it is.
    if (d.rune == 0xFFFD && d.size == 1) {
      appendHex(out, "\\x", static_cast<unsigned char>(text[0]), 2);
    } else if (d.rune == '"' || d.rune == '\\') {
      out += '\\';
      out += static_cast<char>(d.rune);
    } else if (isPrintable(d.rune)) {
      out.append(text.substr(0, d.size));
    } else {
      switch (d.rune) {
        case '\a':
          out += "\\a";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\v':
          out += "\\v";
          break;
        default:
          if (d.rune < 0x20 || d.rune == 0x7F) {
            appendHex(out, "\\x", d.rune, 2);
          } else if (d.rune < 0x10000) {
            appendHex(out, "\\u", d.rune, 4);
          } else {
            appendHex(out, "\\U", d.rune, 8);
          }
      }
    }
    text.remove_prefix(d.size);
  }
  out += '"';
  return out;
}

std::string floatText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
  // The shortest round-trip digits, in exponent form, e.g. "-1.2345e+06".
  char sci[64];
  auto [end, ec] = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
  std::string_view s(sci, static_cast<size_t>(end - sci));
  std::string out;
  if (s.front() == '-') {
    out += '-';
    s.remove_prefix(1);
  }
  const size_t e = s.find('e');
  // atoi accepts the sign and leading zero, so "+06" reads as 6; the copy supplies the terminating
  // null that the view lacks.
  const int exp = std::atoi(std::string(s.substr(e + 1)).c_str());
  std::string digits;
  for (char c : s.substr(0, e)) {
    if (c != '.') digits += c;
  }
  // 100000 has exponent 5 and is written plainly; 1234567 has exponent 6 and becomes 1.234567e+06.
  if (exp < -4 || exp >= 6) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out += digits.substr(1);
    }
    char tail[16];
    std::snprintf(tail, sizeof tail, "e%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
    return out + tail;
  }
  if (exp < 0) {
    // For 0.0001 the digits are "1" and exp is -4, so three zeros go between the point and the
    // digit.
    return out + "0." + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
  }
  const auto intDigits = static_cast<size_t>(exp) + 1;
  // For 100000 the only digit is "1" and intDigits is 6, so five zeros fill it up and no point is
  // needed.
  if (digits.size() <= intDigits) return out + digits + std::string(intDigits - digits.size(), '0');
  return out + digits.substr(0, intDigits) + "." + digits.substr(intDigits);
}

std::string_view trimBlanks(std::string_view s) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) + 1 - first);
}

std::string lowerAscii(std::string_view s) {
  std::string lower(s);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    // tolower is undefined for negative values other than EOF, hence the casts. Views of different
    // length compare unequal.
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace base
