/*
 * Pins down the conversion through its public calls: single stamps, whole transcripts, and
 * transcripts fed or emitted in pieces. The tables put input and expected text side by side, and
 * vttOf folds a result or its error into one string, so that a row can compare whichever comes
 * out. The streaming tests take the whole-text result as their yardstick: the joined pieces must
 * equal it, whatever size the fed pieces had. Other tests try a line of several MiB and bytes that
 * are not text.
 */
#include "cmd/cuesmith/convert.h"

#include <gtest/gtest.h>

namespace cuesmith {
namespace {

// The WebVTT text, or the error in its place.
std::string vttOf(std::string_view transcript, const Speakers& speakers = {}) {
  // A converted text begins with "WEBVTT", so the "error: " prefix keeps a failure from passing
  // for output, and a row that expects text shows the message when the conversion fails.
  auto vtt = convertToVTT(transcript, speakers);
  return vtt ? *vtt : "error: " + vtt.error().message;
}

// A frame lasts 40 ms, so frame 24 gives .960. In 99:99:99:24 the 99 seconds are 1 minute 39, the
// 100 minutes that result are 1 hour 40, and the hours reach 100: the hour field has no upper
// limit and grows to three digits.
TEST(ConvertTimestamp, FramesBecomeMillisecondsAndSecondsAndMinutesCarry) {
  // Rows whose want equals their in are the refused stamps: frame 25 or 99, three or five fields,
  // or letters. They check that such a stamp comes back whole, not carried or converted in part.
  const struct {
    const char* in;
    const char* want;
  } cases[] = {
      {"00:01:02:00", "00:01:02.000"},
      {"00:01:02:01", "00:01:02.040"},
      {"00:01:02:12", "00:01:02.480"},
      {"00:01:02:24", "00:01:02.960"},
      {"00:00:01:25", "00:00:01:25"},
      {"00:00:59:99", "00:00:59:99"},
      {"00:00:61:10", "00:01:01.400"},
      {"00:60:00:00", "01:00:00.000"},
      {"00:59:60:00", "01:00:00.000"},
      {"99:99:99:24", "100:40:39.960"},
      {"1:2:3", "1:2:3"},
      {"00:00:00:00:00", "00:00:00:00:00"},
      {"aa:00:00:00", "aa:00:00:00"},
  };
  for (const auto& c : cases) {
    // The trace adds the row's input to a failure message, which would otherwise point at the same
    // line for each row.
    SCOPED_TRACE(c.in);
    EXPECT_EQ(convertTimestamp(c.in), c.want);
  }
}

// A time range is searched for anywhere in a line, not just at its start. In "1:00:00:00:00 -
// 00:00:01:00" the first candidate, at "00:00:00:00" after the "1:", is followed by a dash and
// matches, so the cue starts at 0. "0:00:01:00" has no two-digit hour to start from and stays
// text, which is dropped because no range precedes it.
TEST(ConvertToVTT, BuildsOneSpeakerCuePerTimeRange) {
  // The expected texts also fix the joining rules: the lines of a passage are trimmed and joined
  // by one space, blank lines between them leave no trace, and a cue ends with an empty line even
  // when it is the last.
  const struct {
    const char* name;
    std::string in;
    std::string want;
  } cases[] = {
      {"example", "00:01:02:12 - 00:01:05:00\n  Hello\n\nworld \n",
       "WEBVTT\n\n00:01:02.480 --> 00:01:05.000\n<v Speaker>Hello world\n\n"},
      {"empty", "", "WEBVTT\n\n"},
      {"no time range", "just words\nand more\n", "WEBVTT\n\n"},
      {"text before the first range is dropped", "intro\n00:00:01:00 - 00:00:02:00\nA\n",
       "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n<v Speaker>A\n\n"},
      {"a range without text is dropped",
       "00:00:01:00 - 00:00:02:00\n\n00:00:03:00 - 00:00:04:00\nB\n",
       "WEBVTT\n\n00:00:03.000 --> 00:00:04.000\n<v Speaker>B\n\n"},
      {"no spaces around the dash, and a range inside other text",
       "00:00:01:00-00:00:02:00\nA\nPart 2 [00:00:03:00 - 00:00:04:00]\nB\n",
       "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n<v Speaker>A\n\n"
       "00:00:03.000 --> 00:00:04.000\n<v Speaker>B\n\n"},
      {"text after a range begins its passage",
       "[00:00:01:00 - 00:00:03:00] Anna: Welcome.\n00:00:04:00 - 00:00:05:00 Thank\nyou\n"
       "(00:00:06:00-00:00:07:00)  Bye\n",
       "WEBVTT\n\n00:00:01.000 --> 00:00:03.000\n<v Speaker>Anna: Welcome.\n\n"
       "00:00:04.000 --> 00:00:05.000\n<v Speaker>Thank you\n\n"
       "00:00:06.000 --> 00:00:07.000\n<v Speaker>Bye\n\n"},
      {"only a bracket opened before the range is dropped",
       "00:00:01:00 - 00:00:02:00] x\n[00:00:03:00 - 00:00:04:00) y\n",
       "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n<v Speaker>] x\n\n"
       "00:00:03.000 --> 00:00:04.000\n<v Speaker>) y\n\n"},
      {"tabs, form feeds and carriage returns around the dash",
       "00:00:01:00\t\f-\r 00:00:02:00\nA\n",
       "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n<v Speaker>A\n\n"},
      {"the leftmost of two ranges counts",
       "00:00:05:00 - 00:00:06:00 and 00:00:07:00 - 00:00:08:00\nA\n",
       "WEBVTT\n\n00:00:05.000 --> 00:00:06.000\n<v Speaker>and 00:00:07:00 - 00:00:08:00 A\n\n"},
      {"a range of no length", "00:00:01:00 - 00:00:01:00\nA\n",
       "WEBVTT\n\n00:00:01.000 --> 00:00:01.000\n<v Speaker>A\n\n"},
      {"a match after a failed candidate on the same line", "1:00:00:00:00 - 00:00:01:00\nA\n",
       "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\n<v Speaker>A\n\n"},
      {"one-digit fields are text", "0:00:01:00 - 0:00:02:00\n", "WEBVTT\n\n"},
      {"CRLF reads like LF, output uses LF", "00:00:01:00 - 00:00:02:00\r\nA\r\n\r\nB\r\n",
       "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n<v Speaker>A B\n\n"},
      {"last cue without a line end", "00:00:01:00 - 00:00:02:00\nlast",
       "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n<v Speaker>last\n\n"},
      {"trailing blank lines", "00:00:01:00 - 00:00:02:00\nlast\n\n  \n\n",
       "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n<v Speaker>last\n\n"},
      {"text is escaped", "00:00:01:00 - 00:00:02:00\nIf a<b & c>d\n<i>x</i> --> &amp;\n",
       "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n"
       "<v Speaker>If a&lt;b &amp; c&gt;d &lt;i&gt;x&lt;/i&gt; --&gt; &amp;amp;\n\n"},
      {"unicode white space is trimmed", "00:00:01:00 - 00:00:02:00\n\xc2\xa0x\xe3\x80\x80\n",
       "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n<v Speaker>x\n\n"},
      {"seconds and minutes past 59 carry", "00:00:61:10 - 00:61:00:00\nA\n",
       "WEBVTT\n\n00:01:01.400 --> 01:01:00.000\n<v Speaker>A\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // These rows run with the default Speakers, which is why "Anna: Welcome." keeps its prefix as
    // spoken text here.
    EXPECT_EQ(vttOf(c.in), c.want);
  }
}

// A range is compared by time, not as text. 00:00:61:00 is 61 s and 00:01:00:24 is 60.96 s, so it
// ends 40 ms before it starts, although its start sorts first as a string. The message quotes the
// stamps as they were written, before any carry.
TEST(ConvertToVTT, RefusesTimecodesOutsideTheirRangeNamingTheLine) {
  const struct {
    const char* name;
    std::string in;
    std::string error;
  } cases[] = {
      {"a start frame of 25", "00:00:01:25 - 00:00:02:00\nA\n",
       "line 1: 00:00:01:25 has frame 25; a second has 25 frames, 00 to 24"},
      {"an end frame of 30, CRLF lines counted", "Talk\r\n\r\n00:00:01:00 - 00:00:01:30\r\nA\r\n",
       "line 3: 00:00:01:30 has frame 30; a second has 25 frames, 00 to 24"},
      {"a range ending before it starts",
       "00:00:01:00 - 00:00:02:00\nA\n00:00:03:00 - 00:00:01:00 B\n",
       "line 3: the time range 00:00:03:00 - 00:00:01:00 ends before it starts"},
      {"compared after seconds carry", "00:00:61:00 - 00:01:00:24\nA\n",
       "line 1: the time range 00:00:61:00 - 00:01:00:24 ends before it starts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The third row has a good cue before the bad range; the error still takes the place of the
    // whole text.
    EXPECT_EQ(vttOf(c.in), "error: " + c.error);
    // Reading speakers from the text must not change which timecodes are refused or how the line
    // is counted.
    EXPECT_EQ(vttOf(c.in, {.fromText = true}), "error: " + c.error);
  }
}

// With fromText a name is state that outlives its passage: it holds until another passage names
// someone. These rows check where a name may stand, what counts as one, and how long it lasts.
TEST(ConvertToVTT, NamesEachPassagesSpeakerFromItsFirstLine) {
  // The designated initializer leaves defaultName at "Speaker", the name the rows expect before
  // any passage has named one.
  const Speakers fromText{.fromText = true};
  // Each range is paired with its converted timing line. Frame 00 becomes .000, so the rows differ
  // in speaker and text alone.
  const std::string range1 = "00:00:01:00 - 00:00:02:00\n",
                    cue1 = "00:00:01.000 --> 00:00:02.000\n";
  const std::string range2 = "00:00:03:00 - 00:00:04:00\n",
                    cue2 = "00:00:03.000 --> 00:00:04.000\n";
  // Two rows are easy to misread. In "Anna:" followed directly by the next range, the first
  // passage has no cue, yet the second is spoken by Anna: the name is taken when its line is read,
  // not when a cue is written. In "<v Q&amp;A &lt;host&gt;>" the last bracket closes the tag and
  // the escaped ones belong to the name.
  const struct {
    const char* name;
    std::string in;
    Speakers speakers;
    std::string want;
  } cases[] = {
      {"a name and its text; the next passage keeps it",
       range1 + "Anna:  Good morning\n" + range2 + "Thanks\n", fromText,
       cue1 + "<v Anna>Good morning\n\n" + cue2 + "<v Anna>Thanks\n\n"},
      {"before any name, the default", range1 + "Hi\n" + range2 + "Ben Okafor: Hello\n", fromText,
       cue1 + "<v Speaker>Hi\n\n" + cue2 + "<v Ben Okafor>Hello\n\n"},
      {"-speaker sets the default",
       range1 + "Hi\n",
       {.defaultName = "Narrator", .fromText = true},
       cue1 + "<v Narrator>Hi\n\n"},
      {"-speaker alone names every cue, prefixes stay text",
       range1 + "Anna: Hi\n",
       {.defaultName = "Narrator"},
       cue1 + "<v Narrator>Anna: Hi\n\n"},
      {"without -speakers a prefix is text",
       range1 + "Anna: Hi\n",
       {},
       cue1 + "<v Speaker>Anna: Hi\n\n"},
      {"only the first line of a passage", range1 + "Hi\nAnna: there\n", fromText,
       cue1 + "<v Speaker>Hi Anna: there\n\n"},
      {"four words at most", range1 + "One Two Three Four Five: x\n" + range2 + "A B C D: y\n",
       fromText, cue1 + "<v Speaker>One Two Three Four Five: x\n\n" + cue2 + "<v A B C D>y\n\n"},
      {"a sentence with a colon is text",
       range1 + "Anna: Hi\n" + range2 + "The answer is simple: we ask first.\n", fromText,
       cue1 + "<v Anna>Hi\n\n" + cue2 + "<v Anna>The answer is simple: we ask first.\n\n"},
      {"names start with no lower-case letter, in any alphabet",
       range1 + "Dr. \xc3\x89mile Zola: Bonjour\n" + range2 + "Speaker 2: Hi\n", fromText,
       cue1 + "<v Dr. \xc3\x89mile Zola>Bonjour\n\n" + cue2 + "<v Speaker 2>Hi\n\n"},
      {"lower case in other alphabets",
       range1 + "\xc3\xa9t\xc3\xa9: x\n" + range2 + "\xd0\xbc\xd1\x8b: y\n", fromText,
       cue1 + "<v Speaker>\xc3\xa9t\xc3\xa9: x\n\n" + cue2 + "<v Speaker>\xd0\xbc\xd1\x8b: y\n\n"},
      {"the text of a range's line names the speaker",
       "[00:00:01:00 - 00:00:02:00] Anna: Welcome.\n[00:00:03:00 - 00:00:04:00] Ben:\nThanks\n",
       fromText, cue1 + "<v Anna>Welcome.\n\n" + cue2 + "<v Ben>Thanks\n\n"},
      {"a time is not a name", range1 + "At 10:30 we start\n", fromText,
       cue1 + "<v Speaker>At 10:30 we start\n\n"},
      {"a name alone on its line, the text below", range1 + "Anna:\nGood\nmorning\n", fromText,
       cue1 + "<v Anna>Good morning\n\n"},
      {"a named passage without text still changes the speaker",
       range1 + "Anna:\n" + range2 + "Hello\n", fromText, cue2 + "<v Anna>Hello\n\n"},
      {"a name is escaped", range1 + "Q&A <host>: Welcome\n", fromText,
       cue1 + "<v Q&amp;A &lt;host&gt;>Welcome\n\n"},
      {"text before the first range names no one", "Anna: intro\n" + range1 + "Hi\n", fromText,
       cue1 + "<v Speaker>Hi\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The header is added here, so that a row lists just its cues.
    EXPECT_EQ(vttOf(c.in, c.speakers), "WEBVTT\n\n" + c.want);
  }
}

TEST(ConvertToVTT, KeepsEveryLineWhateverItsLength) {
  // 3 << 20 is 3,145,728 characters, about three times the size of an emitted piece, so this one
  // cue cannot fit into a single piece. The short cue after it shows that reading goes on
  // normally.
  const std::string longLine(3 << 20, 'x');
  const std::string out =
      vttOf("00:00:01:00 - 00:00:02:00\n" + longLine + "\n00:00:03:00 - 00:00:04:00\nafter\n");
  EXPECT_EQ(out, "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n<v Speaker>" + longLine +
                     "\n\n00:00:03.000 --> 00:00:04.000\n<v Speaker>after\n\n");
}

TEST(ConvertToVTT, StreamedPiecesJoinToTheWholeTextAndCountTheCues) {
  std::string transcript;
  // A cue comes to 61 bytes of output, so 40,000 of them make about 2.4 million, well over the MiB
  // or so of one piece. With far fewer rounds the check for more than one piece would fail.
  for (int i = 0; i < 40000; i++) transcript += "00:00:01:00 - 00:00:02:00\nsome words of text\n";
  transcript += "00:00:03:00 - 00:00:04:00\n";  // no text: no cue
  std::string joined;
  int pieces = 0;
  // The callable as second argument selects the overload that emits. The piece is a view that owns
  // nothing, so its characters are copied into joined during the call.
  const auto cues = convertToVTT(transcript, [&](std::string_view piece) {
    joined += piece;
    pieces++;
  });
  // The transcript has 40,001 ranges; the last has no text and must not be counted. A failed
  // conversion does not compare equal to the number either.
  EXPECT_EQ(cues, 40000u);
  EXPECT_GT(pieces, 1);
  EXPECT_EQ(joined, vttOf(transcript));
}

// Read a block at a time, a line (and a CRLF) may break anywhere between
// two blocks, and a range's error still names its line.
TEST(VttConverter, PiecesOfAnySizeGiveTheWholeTextsResult) {
  // The text gathers what can go wrong at a border between pieces: CRLF and LF mixed, a bracketed
  // range with text behind it, characters to escape, a name alone on its line, and a last line
  // that ends in a lone carriage return.
  const std::string transcript =
      "before any range\r\n[00:00:01:00 - 00:00:02:00] Anna: a & b\r\n"
      "more <text>\n\n00:00:03:00 - 00:00:04:00\r\nBen Okafor:\r\nhello\n"
      "00:00:05:00 - 00:00:06:00\nno line break at the end\r";
  // The second range is the bad one, so the error has to surface after a good cue and with the
  // line count still right at 3.
  const std::string bad = "00:00:01:00 - 00:00:02:00\nok\r\n00:00:03:00 - 00:00:02:00\nx\n";
  for (const Speakers& speakers : {Speakers{}, Speakers{.fromText = true}}) {
    for (const std::string& text : {transcript, bad}) {
      const std::string whole = vttOf(text, speakers);
      // Size 1 puts a border between any two bytes, CR and LF included; the larger sizes move the
      // borders around, so that a piece also holds the end of one line and the start of the next.
      // substr shortens the last piece where the text runs out.
      for (size_t pieceSize = 1; pieceSize <= 9; pieceSize++) {
        SCOPED_TRACE(pieceSize);
        std::string joined;
        VttConverter converter([&](std::string_view piece) { joined += piece; }, speakers);
        base::Result<void> fed;
        // A default Result<void> is a success, so the loop starts; the first failed feed ends it,
        // and nothing more is fed to that converter.
        for (size_t at = 0; fed && at < text.size(); at += pieceSize) {
          fed = converter.feed(std::string_view(text).substr(at, pieceSize));
        }
        // finish runs only after every feed has succeeded, and before joined is compared, since it
        // hands over the rest of the text. The error of a failed feed is carried over into the
        // type finish returns, so both ends are checked the same way.
        const auto cues =
            fed ? converter.finish() : base::Result<size_t>(std::unexpected(fed.error()));
        EXPECT_EQ(cues ? joined : "error: " + cues.error().message, whole);
      }
    }
  }
  // The loop compares two conversions with each other, which would also agree if both were wrong.
  // This fixes the message itself.
  EXPECT_EQ(vttOf(bad),
            "error: line 3: the time range 00:00:03:00 - 00:00:02:00 ends before it starts");
}

TEST(ConvertToVTT, CopesWithBinaryInput) {
  std::string junk;
  // 7919 is odd, so its multiples modulo 256 run through all 256 byte values before repeating:
  // 4096 steps give each value 16 times, line breaks and zero bytes among them.
  for (int i = 0; i < 4096; i++) junk += static_cast<char>((i * 7919) & 0xFF);
  constexpr char kTail[] = "\0\0\n00:00:01:00 - 00:00:02:00\n\xff\xfe\0text\n";
  // The length is passed because the tail begins with a zero byte and a plain C string would end
  // there. Minus 1 leaves out the terminator of the literal but keeps the zeros inside.
  junk.append(kTail, sizeof kTail - 1);
  const std::string out = vttOf(junk);
  EXPECT_TRUE(out.starts_with("WEBVTT\n\n"));
  // Bytes that are not valid UTF-8 must reach the cue unchanged. The text sought stops before the
  // zero byte that follows them.
  EXPECT_NE(out.find("00:00:01.000 --> 00:00:02.000\n<v Speaker>\xff\xfe"), std::string::npos);
}

}  // namespace
}  // namespace cuesmith
