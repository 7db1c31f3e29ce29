/*
 * Checks how cues, limit, voice, speed, format and folder shape the planned texts, checksums and
 * paths, and that the dry-run report keeps its exact layout. Most tests build cues and a Config
 * with the helpers below and plan them through planOf. Two literal MD5 values pin what is hashed
 * and in which order; the other checksums are compared with calculateChecksum itself, so they show
 * which arguments planning passes. If a literal has to change, the names of already cached clips
 * change with it.
 */
#include "cmd/dubcast/script/planning.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "cmd/dubcast/config.h"
#include "cmd/dubcast/speech/voices.h"

namespace dubcast {
namespace {

using namespace std::chrono_literals;

// Speaker stays empty, and planOf passes no voice map, so these cues are planned with
// DefaultVoice.
Cue cue(base::Duration start, base::Duration end, std::vector<CueLine> lines) {
  return Cue{start, end, std::move(lines)};
}

// pcm_44100 is the default format, so it stays out of the hash and clips end in ".wav".
Config config(double speed = 1) {
  Config c;
  c.clips.TempDir = "/cache";
  c.speech.DefaultVoice = "Cobalt";
  c.speech.OutputFormat = "pcm_44100";
  c.speech.Speed = speed;
  return c;
}

std::vector<AudioSegment> planOf(const Subtitles& subs, const Config& c) {
  return planSegments(subs, c.script, c.speech, c.clips.TempDir);
}

// A literal digest fails when the order of the parts, the decimals of the speed or a separator
// changes, which a value computed by the same function would not show.
TEST(Checksum, HashesTheConcatenatedPartsWithTwoDecimalSpeed) {
  // MD5 of "Good morning.Hi.Bye.abc1.10".
  EXPECT_EQ(calculateChecksum("Good morning.", "Hi.", "Bye.", "abc", 1.1),
            "341904d44d93f3ea43686112f0cee626");
}

TEST(Planning, JoinsItemsAndTakesNeighboursFromUnplannedCues) {
  // With a limit of 2, the second segment must still take its next text from the third cue. The
  // fourth cue has no lines and tests an empty text.
  const Subtitles subs = {
      cue(0s, 1s, {{"Hello"}, {"world"}}),
      cue(1s, 2s, {{"say", "this", "now"}}),
      cue(2s, 3s, {{"<v Ann> third"}}),
      cue(3s, 4s, {}),
  };
  Config c = config();
  c.script.Limit = 2;
  const auto plan = planOf(subs, c);
  ASSERT_EQ(plan.size(), 2u);
  EXPECT_EQ(plan[0].Text, "Hello world");
  EXPECT_EQ(plan[1].Text, "say this now");
  const std::string voice = getVoiceID("Cobalt");
  EXPECT_EQ(plan[0].Checksum, calculateChecksum("Hello world", "", "say this now", voice, 1));
  // The next text of a neighbour keeps its "<v " prefix: the rule is for spoken text only.
  EXPECT_EQ(plan[1].Checksum,
            calculateChecksum("say this now", "Hello world", "<v Ann> third", voice, 1));
  EXPECT_EQ(plan[1].Path, "/cache/" + plan[1].Checksum + ".wav");
  EXPECT_EQ(plan[1].StartTime, 1s);
  EXPECT_EQ(plan[1].EndTime, 2s);
  EXPECT_EQ(plan[1].Speed, 1);

  // A negative limit plans all four cues. The third is spoken as "third", yet the fourth one's
  // hash takes it as "<v Ann> third".
  c.script.Limit = -3;
  const auto all = planOf(subs, c);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[2].Text, "third");
  EXPECT_EQ(all[3].Text, "");
  EXPECT_EQ(all[3].Checksum, calculateChecksum("", "<v Ann> third", "", voice, 1));
}

TEST(Planning, VoiceTagRuleAndWhiteSpace) {
  // A tag is cut when "<v " opens the item and a '>' follows; the second and third cases each miss
  // one of these and stay whole. The no-break space and the em space count as white space for the
  // trim, and a tag alone leaves an empty text.
  const std::pair<std::string, std::string> cases[] = {
      {"<v Speaker> Good evening", "Good evening"},
      {"<vSpeaker> Hi", "<vSpeaker> Hi"},
      {"<v Speaker Hi", "<v Speaker Hi"},
      {"\u00A0 Hi \u2003\t", "Hi"},
      {"<v A>", ""},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    // The single-segment builder does not parse markup, so the tag reaches planning as written.
    const auto plan = planOf(buildSingleSegmentSubtitles(text), config());
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].Text, want);
  }
}

TEST(Planning, ClipNamesDependOnTextNeighboursVoiceSpeedAndFormat) {
  // The second and third cues have "same" on both sides, so their hashes agree and they share one
  // clip. The first has no previous text, which gives it another name.
  const Subtitles twice = {cue(0s, 1s, {{"same"}}), cue(1s, 2s, {{"same"}}),
                           cue(2s, 3s, {{"same"}}), cue(3s, 4s, {{"same"}})};
  const auto plan = planOf(twice, config());
  EXPECT_EQ(plan[1].Path, plan[2].Path);
  EXPECT_NE(plan[0].Path, plan[1].Path);

  const Subtitles one = {cue(0s, 1s, {{"x"}})};
  Config byName = config(), byID = config();
  // The hash takes the voice's ID and not its name, so choosing the voice either way must lead to
  // the same clip.
  byID.speech.DefaultVoice = getVoiceID("Cobalt");
  const std::string path = planOf(one, byName)[0].Path;
  EXPECT_EQ(planOf(one, byID)[0].Path, path);

  // The default format names clips as it always did; any other is hashed too,
  // so that no two formats share a clip.
  EXPECT_EQ(calculateChecksum("x", "", "", "v", 1, "pcm_44100"),
            calculateChecksum("x", "", "", "v", 1));
  // MD5 of "Good morning.Hi.Bye.abc1.10pcm_16000".
  EXPECT_EQ(calculateChecksum("Good morning.", "Hi.", "Bye.", "abc", 1.1, "pcm_16000"),
            "5c63f26b5bd5898ab75ee5ca313f8ae2");
  // The set starts with the default format's path, so an insert fails when a format's clip name
  // meets that one or an earlier one in the loop.
  std::set<std::string> paths = {path};
  for (const char* format : {"pcm_16000", "pcm_22050", "mp3_22050_32", "mp3_44100"}) {
    SCOPED_TRACE(format);
    Config c = config();
    c.speech.OutputFormat = format;
    const AudioSegment segment = planOf(one, c)[0];
    EXPECT_EQ(segment.Checksum, calculateChecksum("x", "", "", getVoiceID("Cobalt"), 1, format));
    EXPECT_TRUE(paths.insert(segment.Path).second) << segment.Path;
    // mp3_22050_32 is expected to end in ".wav" too: the extension follows the one name
    // "mp3_44100", not the "mp3" prefix.
    EXPECT_EQ(segment.Path, "/cache/" + segment.Checksum +
                                (c.speech.OutputFormat == "mp3_44100" ? ".mp3" : ".wav"));
  }

  Config lower = config();
  lower.speech.DefaultVoice = "cobalt";  // not a table name: used as the ID itself
  EXPECT_EQ(planOf(one, lower)[0].Checksum, calculateChecksum("x", "", "", "cobalt", 1));
  EXPECT_EQ(planOf(one, config(1.1))[0].Checksum,
            calculateChecksum("x", "", "", getVoiceID("Cobalt"), 1.1));
}

TEST(Planning, ClipPathsAreCleanJoins) {
  // The join also tidies the folder: "./a//b/../c" becomes "a/c", and an empty folder gives the
  // bare file name without a leading slash.
  Config c = config();
  for (const auto& [dir, want] : std::vector<std::pair<std::string, std::string>>{
           {"cache/", "cache/x.wav"}, {"./a//b/../c", "a/c/x.wav"}, {"", "x.wav"}}) {
    c.clips.TempDir = dir;
    EXPECT_EQ(clipPath(c.clips.TempDir, c.speech.OutputFormat, "x"), want);
  }
}

TEST(DryRunReport, ListsEverySegment) {
  // The values follow the field order of AudioSegment, with Speaker and Voice left empty.
  // Durations are end minus start, 4s - 1.5s = 2.5s for the first. Only the second has a speed
  // other than 1, so only it gets a speed line.
  std::vector<AudioSegment> plan = {
      {"/c/a.wav", 1500ms, 4s, "Hello world", "aaa", 1},
      {"/c/b.wav", 1min, 1min + 100ms, "Bye", "bbb", 1.1},
  };
  std::ostringstream out;
  Report report(out, Verbosity::Quiet);  // the listing is the dry run's result
  printSegmentInfo(plan, report);
  EXPECT_EQ(out.str(),
            "\n=== SEGMENTS INFORMATION ===\n"
            "Total segments: 2\n"
            "\n"
            "Segment #1:\n"
            "  Path: /c/a.wav\n"
            "  Checksum: aaa\n"
            "  Start Time: 1.5s\n"
            "  End Time: 4s\n"
            "  Duration: 2.5s\n"
            "  Text: Hello world\n"
            "\n"
            "Segment #2:\n"
            "  Path: /c/b.wav\n"
            "  Checksum: bbb\n"
            "  Start Time: 1m0s\n"
            "  End Time: 1m0.1s\n"
            "  Duration: 100ms\n"
            "  Speed: 1.10\n"
            "  Text: Bye\n"
            "\n"
            "=== END OF SEGMENTS INFORMATION ===\n");
  // An empty plan still prints the heading, a total of 0 and the closing line.
  std::ostringstream empty;
  Report emptyReport(empty, Verbosity::Quiet);
  printSegmentInfo({}, emptyReport);
  EXPECT_EQ(empty.str(),
            "\n=== SEGMENTS INFORMATION ===\nTotal segments: 0\n\n=== END OF SEGMENTS "
            "INFORMATION ===\n");
}

}  // namespace
}  // namespace dubcast
