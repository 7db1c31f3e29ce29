/*
 * Checks the text functions against tables of inputs and expected results, chosen mainly at the
 * edges where a function changes its behaviour. Non-ASCII input is spelled as hex escapes so that
 * the exact bytes under test are visible. The cases share no state, and the decoding test uses
 * quote to label its invalid inputs.
 */
#include "internal/base/core/text.h"

#include <gtest/gtest.h>

#include <limits>

namespace base {
namespace {

TEST(Quote, EscapesWhatCannotBeShownAndKeepsPrintableUnicode) {
  // The input is a std::string because one case holds a null byte, where a plain char pointer
  // would end the text early.
  const struct {
    std::string in;
    const char* want;
  } cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\dir", R"("C:\\dir")"},
      {"a\nb\tc\rd", R"("a\nb\tc\rd")"},
      {"\a\b\f\v", R"("\a\b\f\v")"},
      {std::string("nul\0x", 5), R"("nul\x00x")"},
      {"\x1b[0m", R"("\x1b[0m")"},
      {"\x7f", R"("\x7f")"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa4",
       "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa4\""},
      {"bad\xff", R"("bad\xff")"},
      {"\xc3", R"("\xc3")"},
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},  // a surrogate is not valid UTF-8
      {"\xc2\x85", R"("\u0085")"},
      {"\xc2\xa0", R"("\u00a0")"},
      {"\xe2\x80\xa8", R"("\u2028")"},
      {"\xef\xbb\xbf", R"("\ufeff")"},
      {"\xf3\xb0\x80\x80", R"("\U000f0000")"},
  };
  for (const auto& c : cases) {
    // The trace names the table row in a failure message, since every row fails at the same line.
    SCOPED_TRACE(c.want);
    EXPECT_EQ(quote(c.in), c.want);
  }
}

TEST(FloatText, ShortestFormWithExponentOutsideTheUsualRange) {
  // The pairs 100000 and 1e6, and 0.0001 and 0.00001, sit on either side of the two switches to
  // exponent form.
  const struct {
    double value;
    const char* want;
  } cases[] = {
      {0, "0"},
      {1, "1"},
      {1.1, "1.1"},
      {-0.5, "-0.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {100000, "100000"},
      {1e6, "1e+06"},
      {1234567, "1.234567e+06"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {1e21, "1e+21"},
      {1e-300, "1e-300"},
      {std::numeric_limits<double>::infinity(), "+Inf"},
      {-std::numeric_limits<double>::infinity(), "-Inf"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(floatText(c.value), c.want);
  }
}

TEST(Utf8, DecodesValidSequencesAndRejectsInvalidOnes) {
  EXPECT_EQ(decodeRune("A").rune, U'A');
  EXPECT_EQ(decodeRune("\xc3\xa9").rune, U'\u00e9');
  EXPECT_EQ(decodeRune("\xc3\xa9").size, 2u);
  EXPECT_EQ(decodeRune("\xf0\x9f\x8e\xa4").rune, U'\U0001F3A4');
  // In order: a stray continuation byte, overlong forms of two and three bytes, a surrogate, a
  // value above U+10FFFF, a truncated sequence and a byte that UTF-8 never uses.
  for (std::string_view bad : {"\x80", "\xc0\x80", "\xe0\x80\x80", "\xed\xa0\x80",
                               "\xf4\x90\x80\x80", "\xe2\x82", "\xff"}) {
    SCOPED_TRACE(quote(bad));
    const DecodedRune d = decodeRune(bad);
    EXPECT_EQ(d.rune, 0xFFFDu);
    EXPECT_EQ(d.size, 1u);
  }
  std::string out;
  // One code point for each encoded length, from one byte to four.
  for (char32_t r : {U'a', U'\u00e9', U'\u20ac', U'\U0001F3A4'}) appendRune(out, r);
  EXPECT_EQ(out, "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xa4");
}

TEST(PercentEncode, KeepsLettersDigitsAndTheListedBytes) {
  EXPECT_EQ(percentEncode("a b/c$d+\xc3\xa9~", ""), "a%20b%2Fc%24d%2B%C3%A9%7E");
  EXPECT_EQ(percentEncode("a b/c~d.e", "-._~/"), "a%20b/c~d.e");
  // The explicit length keeps the leading null byte, which must come out as %00.
  EXPECT_EQ(percentEncode(std::string("\0..", 3), "-_"), "%00%2E%2E");
}

TEST(TrimSpace, RemovesUnicodeWhiteSpaceAtBothEnds) {
  EXPECT_EQ(trimSpace("  Hello "), "Hello");
  EXPECT_EQ(trimSpace("\t\r\n\v\f x y \t"), "x y");
  EXPECT_EQ(trimSpace("\xc2\xa0word\xe3\x80\x80"), "word");  // no-break space, ideographic space
  EXPECT_EQ(trimSpace("\xe2\x80\x83"), "");                  // em space alone
  EXPECT_EQ(trimSpace("caf\xc3\xa9"), "caf\xc3\xa9");
  EXPECT_EQ(trimSpace("x\xa0"), "x\xa0");  // a stray continuation byte is not a space
  EXPECT_EQ(trimSpace(""), "");
}

TEST(TrimBlanks, RemovesAsciiBlanksAndLineEndsOnly) {
  // The blanks inside the header line stay; only those at its ends go.
  EXPECT_EQ(trimBlanks(" \tContent-Type: a b\r\n"), "Content-Type: a b");
  EXPECT_EQ(trimBlanks("\r\n \t"), "");
  EXPECT_EQ(trimBlanks("\xc2\xa0x\v"), "\xc2\xa0x\v");  // not the Unicode or other ASCII spaces
}

TEST(LowerAscii, LowersCapitalsAndKeepsOtherBytes) {
  // @ and [ are the neighbours of A and Z in ASCII, so they catch a range that is one too wide;
  // the bytes of the accented capital must stay unchanged.
  EXPECT_EQ(lowerAscii(".MP3 \xc3\x89t\xc3\xa9 Z@["), ".mp3 \xc3\x89t\xc3\xa9 z@[");
}

}  // namespace
}  // namespace base
