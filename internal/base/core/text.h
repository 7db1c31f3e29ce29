// Text forms that messages share: quoted text and the natural text of numbers.
#pragma once

#include <string>
#include <string_view>

namespace base {

// Double-quoted with backslash escapes for quotes, backslashes, control
// characters and invalid UTF-8 bytes; printable characters kept as they are.
std::string quote(std::string_view text);

// The shortest text that reads back as the same double, in exponent form
// ("1e+06", "1.5e-05") when the decimal exponent is below -4 or at least 6
// when written shortest; "+Inf", "-Inf" and "NaN" for the special values.
std::string floatText(double value);

// Decodes one UTF-8 sequence at the start of s. Returns the code point and
// its length, or U+FFFD with length 1 for an invalid or truncated sequence.
struct DecodedRune {
  char32_t rune;
  size_t size;
};
DecodedRune decodeRune(std::string_view s);

// Appends the UTF-8 encoding of rune.
void appendRune(std::string& out, char32_t rune);

// Every byte as %XX (upper-case hex) except ASCII letters, digits and the
// bytes listed in keep.
std::string percentEncode(std::string_view text, std::string_view keep);

// Unicode white space: tab, line feed, vertical tab, form feed, carriage
// return, space, U+0085, U+00A0 and the separators of the Z categories.
bool isSpaceRune(char32_t rune);

// s without its leading and trailing Unicode white space.
std::string_view trimSpace(std::string_view s);

// s without the spaces, tabs and line ends (CR, LF) around it: ASCII
// blanks only, as protocols and file formats mean them.
std::string_view trimBlanks(std::string_view s);

// s with its ASCII capitals in lower case; other bytes as they are.
std::string lowerAscii(std::string_view s);

// Whether a and b hold the same ASCII letters, whatever their case.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace base
