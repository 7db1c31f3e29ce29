/*
 * Runs the WebVTT and SubRip readers on small inline texts and compares times, text items,
 * speakers and whole error messages. Tables of cases go through expectCues, which first makes sure
 * that there is a result and that the cue count fits. The file tests write into a scratch folder
 * to check how the reader is picked and when the path is put before an error. Random bytes only
 * have to end in a result, while a very long line must also come back intact.
 */
#include "cmd/dubcast/script/subtitles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "tests/support/scratch.h"

namespace dubcast {
namespace {

using namespace std::chrono_literals;
using kit::testing::ScratchDir;
using Lines = std::vector<CueLine>;

// Has no speaker, so expectCues does not compare it; the voice span test does that on its own.
struct WantCue {
  base::Duration start, end;
  Lines lines;
};

// A failed ASSERT leaves this function but not the test that called it. The size check must come
// before the loop, which indexes got by the length of want.
void expectCues(const base::Result<Subtitles>& got, const std::vector<WantCue>& want) {
  ASSERT_TRUE(got.has_value()) << got.error().message;
  ASSERT_EQ(got->size(), want.size());
  for (size_t i = 0; i < want.size(); i++) {
    SCOPED_TRACE("cue " + std::to_string(i));
    EXPECT_EQ((*got)[i].StartTime, want[i].start);
    EXPECT_EQ((*got)[i].EndTime, want[i].end);
    EXPECT_EQ((*got)[i].Lines, want[i].lines);
  }
}

TEST(WebVTT, ReadsCuesAsLinesOfTextItems) {
  struct Case {
    const char* name;
    std::string vtt;
    std::vector<WantCue> want;
  };
  // Tags split even inside a word, so "wo<b>rd</b>" gives two items, "wo" and "rd". References are
  // decoded in one pass: "&#38;lt;" ends as "&lt;" and not as "<". A line left without items, such
  // as "<b> </b>", is not added, but its cue stays with an empty list of lines. A timing line
  // before the header starts no cue, because the reader ignores everything until it has seen
  // "WEBVTT".
  const Case cases[] = {
      {"identifiers and settings are not text",
       "WEBVTT - a talk\nKind: captions\n\nintro\n00:01.000 --> 00:02.500 align:start "
       "line:0\nHello\nworld\n\n2\n01:00:00.000 --> 01:00:01.000\nBye\n",
       {{1s, 2500ms, {{"Hello"}, {"world"}}}, {1h, 1h + 1s, {{"Bye"}}}}},
      {"tags split items, voice spans go",
       "WEBVTT\n\n00:00.000 --> 00:01.000\nsay <b>this</b> now\nwo<b>rd</b>\n<v Ann>Hi "
       "<i>there</i></v>\n<c.loud></c>\n",
       {{0s, 1s, {{"say", "this", "now"}, {"wo", "rd"}, {"Hi", "there"}}}}},
      {"inline timestamps split items",
       "WEBVTT\n\n00:00.000 --> 00:03.000\none <00:00:01.000>two<00:02.000> three\n",
       {{0s, 3s, {{"one", "two", "three"}}}}},
      {"four named references decoded, others kept",
       "WEBVTT\n\n00:00.000 --> 00:01.000\nR&amp;D &lt;3 &gt; &quot;x&quot; a&nbsp;b &nbsp;\n",
       {{0s, 1s, {{"R&D <3 > &quot;x&quot; a\u00A0b"}}}}},
      {"numeric references decoded once",
       "WEBVTT\n\n00:00.000 --> 00:01.000\nc&#62;d &#x3E;&#X3e; &#233;&#x1F600; &#38;lt;\n",
       {{0s, 1s, {{"c>d >> \u00E9\U0001F600 &lt;"}}}}},
      {"malformed and out-of-range numeric references stay as written",
       "WEBVTT\n\n00:00.000 --> 00:01.000\n&#; &#x; &#62 &#xZZ; &#-1; &#0; &#xD800; &#x110000; "
       "&#99999999999; &#",
       {{0s, 1s, {{"&#; &#x; &#62 &#xZZ; &#-1; &#0; &#xD800; &#x110000; &#99999999999; &#"}}}}},
      {"a lone < is text", "WEBVTT\n\n00:00.000 --> 00:01.000\na < b\n", {{0s, 1s, {{"a < b"}}}}},
      {"NOTE, STYLE and REGION blocks are skipped",
       "WEBVTT\n\nNOTE a comment\nwith 00:00.000 --> 00:01.000 inside\n\nSTYLE\n::cue { color: "
       "red }\n\nREGION\nid:fred\n\n00:05.000 --> 00:06.000\nNOTE this is text\n",
       {{5s, 6s, {{"NOTE this is text"}}}}},
      {"CRLF, CR and a byte order mark",
       "\xEF\xBB\xBFWEBVTT\r\n\r\n00:00.100 --> 00:00.200\r\nA\r\n\r\n00:00.300 --> "
       "00:00.400\rB\r",
       {{100ms, 200ms, {{"A"}}}, {300ms, 400ms, {{"B"}}}}},
      {"lines before WEBVTT are ignored",
       "garbage\n00:00.000 --> 00:09.000\nnot read\nWEBVTT\n\n00:01.000 --> 00:02.000\nread\n",
       {{1s, 2s, {{"read"}}}}},
      {"a cue right after the header line",
       "WEBVTT\n00:01.000 --> 00:02.000\nx\n",
       {{1s, 2s, {{"x"}}}}},
      {"empty items and lines are dropped, a cue without text stays",
       "WEBVTT\n\n00:01.000 --> 00:02.000\n<b> </b>\n\n00:03.000 --> 00:04.000\n",
       {{1s, 2s, {}}, {3s, 4s, {}}}},
      {"WEBVTTX is not the header", "WEBVTTX\n\n00:01.000 --> 00:02.000\nx\n", {}},
      {"no WEBVTT line at all", "00:01.000 --> 00:02.000\nx\n", {}},
      {"only a header", "WEBVTT\n", {}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A file without a header counts as a success with no cues, not as an error; readSubtitleFile
    // relies on this to try SubRip next.
    expectCues(parseWebVTT(c.vtt), c.want);
  }
}

TEST(WebVTT, RefusesBadTimingsWithTheirLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"WEBVTT\n\n00:61.000 --> 00:62.000\nx\n", "line 3: invalid timestamp \"00:61.000\""},
      {"WEBVTT\n\n1\n00:00.000 --> 00:01.00\nx\n", "line 4: invalid timestamp \"00:01.00\""},
      {"WEBVTT\n\n00:00.000 --> \n", "line 3: invalid timestamp \"\""},
      {"WEBVTT\n\n-->\n", "line 3: invalid timestamp \"\""},
      {"WEBVTT\n\n00:05.000 --> 00:04.000\n",
       "line 3: cue ends before it starts: \"00:05.000 --> 00:04.000\""},
      {"WEBVTT\n\n9999999:00:00.000 --> 9999999:00:01.000\n",
       "line 3: timestamp out of range \"9999999:00:00.000\""},
      {"WEBVTT\n\n12345678:00:00.000 --> 00:01.000\n",
       "line 3: invalid timestamp \"12345678:00:00.000\""},
  };
  for (const auto& [vtt, message] : cases) {
    SCOPED_TRACE(vtt);
    const auto got = parseWebVTT(vtt);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().message, message);
  }
}

TEST(WebVTT, LargestHoursStillFitAndCuesNeedNotBeInOrder) {
  // The second cue starts before the first and ends at the moment it starts; both are allowed,
  // since only an end before its own start is refused. The reader keeps file order and does not
  // sort.
  expectCues(parseWebVTT("WEBVTT\n\n2000000:00:00.000 --> 2000000:00:00.001\nx\n\n"
                         "00:02.000 --> 00:02.000\ny\n"),
             {{2000000h, 2000000h + 1ms, {{"x"}}}, {2s, 2s, {{"y"}}}});
}

TEST(SRT, ReadsNumberedBlocks) {
  // The block numbers stand outside a cue and are dropped, and the byte order mark does not
  // disturb the first one. What follows the end time, here "X1:10 X2:20", is ignored. The third
  // block has no text but still gives a cue.
  expectCues(parseSRT("\xEF\xBB\xBF"
                      "1\r\n00:00:01,000 --> 00:00:02,500\r\nHello <i>there</i>\r\nfriend\r\n\r\n"
                      "2\r\n00:01:00,000 --> 00:01:01,000 X1:10 X2:20\r\nR&amp;D\r\n\r\n"
                      "3\r\n00:02:00,000 --> 00:02:01,000\r\n\r\n"),
             {{1s, 2500ms, {{"Hello", "there"}, {"friend"}}},
              {1min, 1min + 1s, {{"R&D"}}},
              {2min, 2min + 1s, {}}});
  const auto bad = parseSRT("1\n00:00:01,000 --> 00:00:0x,000\nx\n");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message, "line 2: invalid timestamp \"00:00:0x,000\"");
}

TEST(SubtitleFile, PicksTheReaderByExtension) {
  ScratchDir dir;
  // The mixed-case extensions here and below show that letter case is ignored when the reader is
  // picked.
  const std::string vtt = dir.write("talk.VTT", "WEBVTT\n\n00:01.000 --> 00:02.000\nhi\n");
  expectCues(readSubtitleFile(vtt), {{1s, 2s, {{"hi"}}}});
  const std::string srt = dir.write("talk.Srt", "1\n00:00:01,000 --> 00:00:02,000\nhi\n");
  expectCues(readSubtitleFile(srt), {{1s, 2s, {{"hi"}}}});

  // The extension is checked before the file is opened, so "a.b/talk", which is never written,
  // fails for its extension; the dot in the folder name does not count as one. A missing file
  // keeps the read error's own message, while a parse error gets the path put before it.
  const std::pair<std::string, std::string> failures[] = {
      {dir.write("talk.txt", "x"),
       dir.file("talk.txt") + ": unsupported subtitle file extension \".txt\" (use .vtt or .srt)"},
      {dir.file("a.b/talk"),
       dir.file("a.b/talk") + ": unsupported subtitle file extension \"\" (use .vtt or .srt)"},
      {dir.file("none.vtt"), "open " + dir.file("none.vtt") + ": no such file or directory"},
      {dir.write("bad.vtt", "WEBVTT\n\n00:00.000 --> 0\n"),
       dir.file("bad.vtt") + ": line 3: invalid timestamp \"0\""},
  };
  for (const auto& [path, message] : failures) {
    const auto got = readSubtitleFile(path);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().message, message);
  }
}

TEST(SubtitleFile, HostileInputGivesCuesOrAnError) {
  // Random bytes, with and without a header, must end in a result.
  std::mt19937 random(7);
  // The generator has a fixed seed, so every run tries the same bytes and a failure can be
  // repeated.
  for (int round = 0; round < 200; round++) {
    // Lengths run from 0 to 4095 bytes.
    std::string junk(random() % 4096, '\0');
    // About one byte in eight is forced to a newline, so the junk falls into many short lines; the
    // others can take any value, zero included. The header put before it in one of the calls below
    // matters because without one the WebVTT reader skips every line.
    for (char& c : junk) c = static_cast<char>(random() % 8 == 0 ? '\n' : random());
    (void)parseWebVTT(junk);
    (void)parseWebVTT("WEBVTT\n\n" + junk);
    (void)parseSRT(junk);
  }
  // A 10 MB cue line is read in one pass.
  const std::string huge(10'000'000, 'a');
  // The closing tag ends the long item, and the empty rest after it is dropped, so one item is
  // expected.
  const auto big = parseWebVTT("WEBVTT\n\n00:00.000 --> 00:01.000\n" + huge + "<b>\n");
  ASSERT_TRUE(big.has_value());
  ASSERT_EQ(big->size(), 1u);
  EXPECT_EQ((*big)[0].Lines, (Lines{{huge}}));
  // Invalid UTF-8 is kept as it is.
  expectCues(parseWebVTT("WEBVTT\n\n00:00.000 --> 00:01.000\n\xff\xfe ok\n"),
             {{0s, 1s, {{"\xff\xfe ok"}}}});
}

TEST(SingleSegment, IsOneCueOfAHundredMilliseconds) {
  // Tag, outer blanks and newline must all survive here, because cutting tags and trimming are
  // left to planning.
  const Subtitles subs = buildSingleSegmentSubtitles("  <v A> Hi \n there ");
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_EQ(subs[0].StartTime, 0s);
  EXPECT_EQ(subs[0].EndTime, 100ms);
  EXPECT_EQ(subs[0].Lines, (Lines{{"  <v A> Hi \n there "}}));
}

TEST(WebVTT, KeepsTheNameOfEachCuesFirstVoiceSpan) {
  // The reader asks for a name only while the cue has none, so "Anna" is kept when "Ben" follows,
  // and a span without a name leaves the place open for the next. A span alone on its line adds no
  // text line but still names the speaker, as the name is read before empty lines are dropped.
  // "<c.v Anna>", "<voice Ben>" and "<vAnna>" are removed from the text like other tags but name
  // no one.
  const struct {
    const char* name;
    std::string cueText;
    std::string speaker;
    Lines lines;
  } cases[] = {
      {"a voice span", "<v Anna>Good morning", "Anna", {{"Good morning"}}},
      {"classes, blanks and references",
       "<v.loud.first  Ben &amp; Co >Hi</v>",
       "Ben & Co",
       {{"Hi"}}},
      {"the first span counts", "<v Anna>Hi\n<v Ben>Hello", "Anna", {{"Hi"}, {"Hello"}}},
      {"a span without a name names no one", "<v>Hi <v Ben>there", "Ben", {{"Hi", "there"}}},
      {"a span alone on its line", "<v Anna>\nHi", "Anna", {{"Hi"}}},
      {"other tags are not voices", "<c.v Anna>Hi <voice Ben>x <vAnna>y", "", {{"Hi", "x", "y"}}},
      {"no span", "Hi", "", {{"Hi"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each text becomes the body of a single cue, so a break inside it gives a second line and not
    // a second cue.
    const auto subs = parseWebVTT("WEBVTT\n\n00:01.000 --> 00:02.000\n" + c.cueText + "\n");
    ASSERT_TRUE(subs.has_value()) << subs.error().message;
    ASSERT_EQ(subs->size(), 1u);
    EXPECT_EQ((*subs)[0].Speaker, c.speaker);
    EXPECT_EQ((*subs)[0].Lines, c.lines);
  }
  // SubRip has no speakers.
  const auto srt = parseSRT("1\n00:00:01,000 --> 00:00:02,000\n<v Anna>Hi\n");
  // parseSRT never looks for a voice name, so the field keeps its empty default even with a voice
  // tag in the text.
  ASSERT_TRUE(srt.has_value());
  EXPECT_EQ((*srt)[0].Speaker, "");
}

}  // namespace
}  // namespace dubcast
