#include "cmd/dubcast/script/planning.h"

#include <fmt/format.h>

#include <ostream>

#include "cmd/dubcast/speech/voices.h"
#include "internal/base/core/paths.h"
#include "internal/base/core/text.h"
#include "internal/base/platform/crypto.h"

namespace dubcast {
namespace {

// A speaker's name written as text, "<v Name> words", is not spoken.
std::string_view withoutVoiceTag(std::string_view item) {
  if (!item.starts_with("<v ")) return item;
  const size_t close = item.find('>');
  if (close == std::string_view::npos) return item;
  return base::trimSpace(item.substr(close + 1));
}

// Every item of every line after one space, the whole trimmed.
std::string cueText(const Cue& cue, bool dropVoiceTags) {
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
  for (const char c : base::md5(bytes)) hex += fmt::format("{:02x}", static_cast<unsigned char>(c));
  return hex;
}

std::string calculateChecksum(const std::string& text, const std::string& prevText,
                              const std::string& nextText, const std::string& voiceID, double speed,
                              std::string_view outputFormat) {
  std::string input = text + prevText + nextText + voiceID + fmt::format("{:.2f}", speed);
  if (outputFormat != kDefaultOutputFormat) input += outputFormat;
  return md5Hex(input);
}

std::string clipPath(const Config& config, const std::string& checksum) {
  const char* extension = config.OutputFormat == "mp3_44100" ? ".mp3" : ".wav";
  return base::joinPath(config.TempDir, checksum + extension);
}

std::vector<AudioSegment> planSegments(const Subtitles& subs, const Config& config,
                                       const VoiceMap& voices) {
  std::vector<AudioSegment> plan;
  for (size_t i = 0; i < subs.size(); i++) {
    if (config.Limit > 0 && i >= static_cast<uint64_t>(config.Limit)) break;
    const Cue& cue = subs[i];
    AudioSegment segment;
    segment.StartTime = cue.StartTime;
    segment.EndTime = cue.EndTime;
    segment.Text = cueText(cue, true);
    segment.Speaker = cue.Speaker;
    if (const auto mapped = voices.find(cue.Speaker); mapped != voices.end()) {
      segment.Voice = mapped->second;
    }
    const std::string voiceID = getVoiceID(voiceOf(segment, config));
    const std::string prevText = i > 0 ? cueText(subs[i - 1], false) : "";
    const std::string nextText = i + 1 < subs.size() ? cueText(subs[i + 1], false) : "";
    segment.Checksum = calculateChecksum(segment.Text, prevText, nextText, voiceID, config.Speed,
                                         config.OutputFormat);
    segment.Path = clipPath(config, segment.Checksum);
    segment.Speed = config.Speed;
    plan.push_back(std::move(segment));
  }
  return plan;
}

void printSegmentInfo(const std::vector<AudioSegment>& segments, std::ostream& out,
                      std::span<const std::string> details) {
  out << "\n=== SEGMENTS INFORMATION ===\n";
  out << "Total segments: " << segments.size() << "\n\n";
  for (size_t i = 0; i < segments.size(); i++) {
    const AudioSegment& s = segments[i];
    out << "Segment #" << i + 1 << ":\n";
    out << "  Path: " << s.Path << '\n';
    out << "  Checksum: " << s.Checksum << '\n';
    out << "  Start Time: " << base::durationText(s.StartTime) << '\n';
    out << "  End Time: " << base::durationText(s.EndTime) << '\n';
    out << "  Duration: " << base::durationText(s.EndTime - s.StartTime) << '\n';
    if (s.Speed != 1) out << fmt::format("  Speed: {:.2f}\n", s.Speed);
    if (i < details.size()) out << details[i];
    out << "  Text: " << s.Text << "\n\n";
  }
  out << "=== END OF SEGMENTS INFORMATION ===\n";
}

}  // namespace dubcast
