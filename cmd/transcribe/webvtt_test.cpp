/*
 * Compares whole converted texts, and tries names that do and do not end in the extension.
 */
#include "cmd/transcribe/webvtt.h"

#include <gtest/gtest.h>

namespace transcribe {
namespace {

TEST(WebVTT, KeepsTheCuesAndTimesWithFullStopsBeforeTheMilliseconds) {
  // The comma in "Hello, world" must survive while those of the timings change, and an arrow in
  // the text must come out escaped.
  EXPECT_EQ(srtToWebVTT("1\n00:00:01,000 --> 00:00:02,500\nHello, world\n\n"
                        "2\n100:02:03,004 --> 100:02:04,000\nQ&A <now> -->\nsecond line\n"),
            "WEBVTT\n\n1\n00:00:01.000 --> 00:00:02.500\nHello, world\n\n"
            "2\n100:02:03.004 --> 100:02:04.000\nQ&amp;A &lt;now&gt; --&gt;\nsecond line\n");
  // Even empty input yields the header and its blank line.
  EXPECT_EQ(srtToWebVTT(""), "WEBVTT\n\n");
}

TEST(WebVTT, ChosenByTheOutputsExtensionInAnyCase) {
  for (const char* name : {"talk.vtt", "talk.VTT", "a/b.Vtt", ".vtt"}) {
    EXPECT_TRUE(wantsWebVTT(name)) << name;
  }
  for (const char* name : {"talk.srt", "talk", "talk.vtt.srt", "vtt", "talk.vtt/x", ""}) {
    EXPECT_FALSE(wantsWebVTT(name)) << name;
  }
}

}  // namespace
}  // namespace transcribe
