/*
 * Turns each cue into a segment whose clip file is named by a hash of its text, its neighbours'
 * texts, the voice ID, the speed and, when it is not the default, the output format. planSegments
 * settles the text and the voice first, hashes them next and builds the path from the hash last,
 * so these steps cannot be swapped. Changing what is hashed, or its order, renames clips, and
 * files cached under the old names are no longer found. The report reads a finished plan and
 * changes nothing in it.
 */
#include "cmd/dubcast/script/planning.h"

#include <fmt/format.h>

#include <iterator>

#include "cmd/dubcast/speech/voices.h"
#include "internal/base/core/paths.h"
#include "internal/base/core/text.h"
#include "internal/base/platform/crypto.h"

namespace dubcast {
namespace {

// A speaker's name written as text, "<v Name> words", is not spoken.
std::string_view withoutVoiceTag(std::string_view item) {
  // The item must begin with the tag and have a space after the v: "<v Ann> third" gives "third",
  // while "<vSpeaker> Hi" stays whole. The readers have already dropped real tags, so what arrives
  // here was written with "&lt;" and "&gt;" or came as a single text.
  if (!item.starts_with("<v ")) return item;
  const size_t close = item.find('>');
  if (close == std::string_view::npos) return item;
  return base::trimSpace(item.substr(close + 1));
}

// Every item of every line after one space, the whole trimmed.
std::string cueText(const Cue& cue, bool dropVoiceTags) {
  // Putting a space before each item saves a test for the first one, and the final trim removes
  // it. A cue without lines gives an empty text.
  std::string text;
  for (const CueLine& line : cue.Lines) {
    for (const std::string& item : line) {
      text += ' ';
      text += dropVoiceTags ? withoutVoiceTag(item) : item;
    }
  }
  return std::string(base::trimSpace(text));
}

}  // namespace

std::string md5Hex(std::string_view bytes) {
  std::string hex;
  // Two digits per byte keep leading zeros, so the 16 bytes of an MD5 give 32 digits.
  for (const char c : base::md5(bytes)) hex += fmt::format("{:02x}", static_cast<unsigned char>(c));
  return hex;
}

std::string calculateChecksum(const std::string& text, const std::string& prevText,
                              const std::string& nextText, const std::string& voiceID, double speed,
                              std::string_view outputFormat) {
  // Two fixed decimals make the speed's text stable: 1 is hashed as "1.00" and 1.1 as "1.10".
  std::string input = text + prevText + nextText + voiceID + fmt::format("{:.2f}", speed);
  if (outputFormat != kDefaultOutputFormat) input += outputFormat;
  return md5Hex(input);
}

std::string clipPath(const std::string& clipFolder, std::string_view outputFormat,
                     const std::string& checksum) {
  const char* extension = outputFormat == "mp3_44100" ? ".mp3" : ".wav";
  return base::joinPath(clipFolder, checksum + extension);
}

std::vector<AudioSegment> planSegments(const Subtitles& subs, const ScriptOptions& script,
                                       const SpeechOptions& speech, const std::string& clipFolder,
                                       const VoiceMap& voices) {
  std::vector<AudioSegment> plan;
  for (size_t i = 0; i < subs.size(); i++) {
    // The test for a positive limit comes first, so a negative one never reaches the unsigned
    // cast.
    if (script.Limit > 0 && i >= static_cast<uint64_t>(script.Limit)) break;
    const Cue& cue = subs[i];
    AudioSegment segment;
    segment.StartTime = cue.StartTime;
    segment.EndTime = cue.EndTime;
    segment.Text = cueText(cue, true);
    segment.Speaker = cue.Speaker;
    // A speaker without an entry leaves Voice empty, which stands for the default voice. This has
    // to happen before voiceOf is given the segment.
    if (const auto mapped = voices.find(cue.Speaker); mapped != voices.end()) {
      segment.Voice = mapped->second;
    }
    const std::string voiceID = getVoiceID(voiceOf(segment, speech));
    // The neighbours' texts go into the hash but not into the segment, so the same words between
    // other lines get a clip of their own. They keep a written voice tag, unlike the spoken text.
    const std::string prevText = i > 0 ? cueText(subs[i - 1], false) : "";
    const std::string nextText = i + 1 < subs.size() ? cueText(subs[i + 1], false) : "";
    segment.Checksum = calculateChecksum(segment.Text, prevText, nextText, voiceID, speech.Speed,
                                         speech.OutputFormat);
    segment.Path = clipPath(clipFolder, speech.OutputFormat, segment.Checksum);
    segment.Speed = speech.Speed;
    plan.push_back(std::move(segment));
  }
  return plan;
}

void printSegmentInfo(const std::vector<AudioSegment>& segments, Report& report,
                      std::span<const std::string> details) {
  fmt::memory_buffer text;
  auto to = std::back_inserter(text);
  fmt::format_to(to, "\n=== SEGMENTS INFORMATION ===\nTotal segments: {}\n\n", segments.size());
  for (size_t i = 0; i < segments.size(); i++) {
    const AudioSegment& s = segments[i];
    fmt::format_to(to,
                   "Segment #{}:\n  Path: {}\n  Checksum: {}\n  Start Time: {}\n  End Time: {}\n"
                   "  Duration: {}\n",
                   i + 1, s.Path, s.Checksum, base::durationText(s.StartTime),
                   base::durationText(s.EndTime), base::durationText(s.EndTime - s.StartTime));
    if (s.Speed != 1) fmt::format_to(to, "  Speed: {:.2f}\n", s.Speed);
    // Added as it stands, so details[i] must end with its own newline or the text line runs on
    // from it.
    if (i < details.size()) text.append(details[i]);
    fmt::format_to(to, "  Text: {}\n\n", s.Text);
  }
  text.append(std::string_view("=== END OF SEGMENTS INFORMATION ===\n"));
  // The buffer has no terminating zero, so its length is passed along with the pointer.
  report.result({text.data(), text.size()});
}

}  // namespace dubcast
