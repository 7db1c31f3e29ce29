/*
 * Pins down the SRT operations with literal inputs and exact expected results: the check of an
 * answer, the stamp parser and formatter, the shift and the renumbering. Tables of cases drive
 * much of it, with the failing case's text or name traced. Expected outputs are compared as whole
 * strings, so a change in line ends, blank lines or numbering fails a test. The renumbering tests
 * hand one output string and the returned counter from call to call, since the separator and the
 * next number depend on what came before.
 */
#include "cmd/transcribe/srt.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace transcribe {
namespace {

using namespace std::chrono_literals;

TEST(CheckSRT, TellsATranscriptFromAPageOrMessage) {
  const struct {
    const char* text;
    const char* error;  // empty: SRT
  } cases[] = {
      {"1\r\n00:00:01,000 --> 00:00:02,500\r\nHi\r\n", ""},
      {"\n\n7\n00:00:01,000 --> 00:00:02,000\n", ""},  // blank lines before
      {"", ""},                                        // nothing said
      {" \n\n", ""},
      {"<!DOCTYPE html>\n<html>Sign in</html>\n", "not SRT: \"<!DOCTYPE html>\""},
      {R"({"error":"quota"})", R"(not SRT: "{\"error\":\"quota\"}")"},
      {"1\nHi\n", "not SRT: \"1\""},  // a number without its timing
      {"Hi\n00:00:01,000 --> 00:00:02,000\n", "not SRT: \"Hi\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto checked = checkSRT(c.text);
    // Success is mapped to the empty string, so one comparison covers both outcomes and error() is
    // read only after a failure.
    EXPECT_EQ(checked ? "" : checked.error().message, c.error);
  }
  // The cut to 80 bytes comes before the quoting, so the two quotation marks are added on top of
  // the 80.
  EXPECT_EQ(checkSRT(std::string(200, 'x')).error().message,
            "not SRT: \"" + std::string(80, 'x') + "\"");
}

TEST(SRTTime, ParsesAndFormatsStamps) {
  const struct {
    const char* text;
    base::Duration want;
  } parsed[] = {
      {"01:02:03,456", 1h + 2min + 3s + 456ms},
      {"00:75:00,000", 75min},        // no field limited to its range
      {"00:00:01,5", 1s + 5ms},       // fewer digits are fine
      {"00:00:01,000 trailing", 1s},  // text after the milliseconds ignored
  };
  for (const auto& c : parsed) {
    SCOPED_TRACE(c.text);
    const auto d = parseSRTTime(c.text);
    // ASSERT leaves the test here, before *d would be read from a failed result.
    ASSERT_TRUE(d.has_value()) << d.error().message;
    EXPECT_EQ(*d, c.want);
  }
  // Hours read two digits at most: "100:..." finds "0" where ":" belongs.
  for (const char* bad : {"00-00-01,000", "", "100:00:00,000", "aa:00:00,000"}) {
    // These fail at different steps: "00-00-01,000" at the first colon, the empty text and "aa" at
    // the first integer.
    EXPECT_FALSE(parseSRTTime(bad).has_value()) << bad;
  }

  const struct {
    base::Duration d;
    const char* want;
  } formatted[] = {
      {0s, "00:00:00,000"},
      {1s + 1500us, "00:00:01,001"},  // truncated below the millisecond
      {4min + 58s + 750ms, "00:04:58,750"},
      {123h + 4min + 5s + 6ms, "123:04:05,006"},
  };
  // In the second case 1 s and 1500 us hold 1001 whole milliseconds; the remaining 500 us are
  // dropped, not rounded up.
  for (const auto& c : formatted) EXPECT_EQ(formatDuration(c.d), c.want);
}

// The first case adds 4 min 58.250 s: 0.500 s becomes 00:04:58,750, and 3 s carries into the next
// minute as 00:05:01,250. The short stamp "00:00:01,00" has 11 characters, and the arrow is only
// looked for from position 12, so that line passes unchanged.
TEST(OffsetSRT, ShiftsTimingLinesAndPassesOthers) {
  const struct {
    const char* name;
    const char* in;
    base::Duration offset;
    const char* want;
  } cases[] = {
      {"a cue", "1\n00:00:00,500 --> 00:00:03,000\nHello\n", 4min + 58250ms,
       "1\n00:04:58,750 --> 00:05:01,250\nHello\n"},
      {"CRLF, and a last line without its end", "1\r\n00:00:01,000 --> 00:00:02,000\r\nHi", 1500us,
       "1\n00:00:01,001 --> 00:00:02,001\nHi\n"},
      {"position text after the pair is dropped", "00:00:01,000 --> 00:00:02,000 X1:10 X2:20\n", 0s,
       "00:00:01,000 --> 00:00:02,000\n"},
      {"only the first of two pairs",
       "00:00:01,000 --> 00:00:02,000 00:00:05,000 --> 00:00:06,000\n", 1s,
       "00:00:02,000 --> 00:00:03,000\n"},
      {"a pair inside words", "say 00:00:01,000 --> 00:00:02,000 now\n", 0s,
       "00:00:01,000 --> 00:00:02,000\n"},
      {"100 hours and more", "99:59:59,999 --> 99:59:59,999\n", 1ms,
       "100:00:00,000 --> 100:00:00,000\n"},
      {"not a pair: one digit short", "00:00:01,00 --> 00:00:02,000\n", 1h,
       "00:00:01,00 --> 00:00:02,000\n"},
      {"blank lines kept", "\n\n", 1s, "\n\n"},
      {"empty", "", 1s, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(offsetSRT(c.in, c.offset), c.want);
  }
}

// A zero offset leaves the line handling alone under test: the long line must come through whole,
// and the unterminated "end" gains its "\n".
TEST(OffsetSRT, KeepsLinesOfAnyLength) {
  const std::string longLine(200'000, 'a');
  EXPECT_EQ(offsetSRT("1\n" + longLine + "\nend", 0s), "1\n" + longLine + "\nend\n");
}

// Numbering starts at 7, so the two cues of the first part become 7 and 8 and the counter returns
// 9. The digits "42" and "7" are each followed by a blank line, not a timing line, and stay text.
TEST(AppendRenumbered, NumbersOnlyTheLinesThatOpenACue) {
  std::string out;
  int64_t next = appendRenumbered(
      out, "1\n00:00:01,000 --> 00:00:02,000\n42\n\n2\n00:00:03,000 --> 00:00:04,000\n7\n\n", 7);
  EXPECT_EQ(next, 9);
  // No line here counts as a cue number: "1 " has a trailing space and "2024" has no line after
  // it. The counter therefore stays at 9, and the line of blanks and a tab comes out empty.
  next = appendRenumbered(out, "1 \n00:00:05,000 --> 00:00:06,000\n \t\nText\n2024\n", next);
  EXPECT_EQ(next, 9);
  EXPECT_EQ(out,
            "7\n00:00:01,000 --> 00:00:02,000\n42\n\n"  // a text of digits stays
            "8\n00:00:03,000 --> 00:00:04,000\n7\n\n"
            "1 \n00:00:05,000 --> 00:00:06,000\n\nText\n2024\n");  // "1 " is no number
}

// The line ends closing the earlier text are trimmed only when a further part with text arrives.
// That is why the last case still ends in the blank line of its final part, while the empty parts
// before it leave no trace.
TEST(AppendRenumbered, PutsExactlyOneBlankLineBetweenParts) {
  const std::string cue = "1\n00:00:01,000 --> 00:00:02,000\nWords\n";
  const std::string numbered = "00:00:01,000 --> 00:00:02,000\nWords\n";
  const struct {
    const char* name;
    std::vector<std::string> parts;
    std::string want;
  } cases[] = {
      {"parts without a final blank line", {cue, cue}, "1\n" + numbered + "\n2\n" + numbered},
      {"blank lines at both ends of the parts",
       {"\n\n" + cue + "\n\n\n", "\r\n \n" + cue},
       "1\n" + numbered + "\n2\n" + numbered},
      {"parts with no text add nothing",
       {cue, "", "\n \n", cue + "\n"},
       "1\n" + numbered + "\n2\n" + numbered + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    int64_t next = 1;
    for (const std::string& part : c.parts) next = appendRenumbered(out, part, next);
    EXPECT_EQ(out, c.want);
    // Each case holds two cues in all, numbered 1 and 2, so the counter ends at 3 whatever blank
    // or empty parts lie between.
    EXPECT_EQ(next, 3);
  }
}

}  // namespace
}  // namespace transcribe
