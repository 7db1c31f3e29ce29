#include "cmd/dubcast/speech/voice_map.h"

#include <fmt/format.h>
#include <fmt/ostream.h>

#include <algorithm>
#include <set>

#include "cmd/dubcast/script/cue_text.h"
#include "cmd/dubcast/speech/espeak_voice.h"
#include "cmd/dubcast/speech/voices.h"
#include "internal/base/core/text.h"
#include "internal/base/platform/files.h"

namespace dubcast {
namespace {

constexpr size_t kVoiceIDLength = 20;

bool isLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

struct Entry {
  std::string_view name, voice;
};

// "Name = Voice" (or "Name=Voice"), split at the last "=" and trimmed: a
// name may hold "=", a voice never does.
base::Result<Entry> splitEntry(std::string_view text) {
  const size_t equals = text.rfind('=');
  if (equals == std::string_view::npos) return base::fail("expected Name = Voice");
  const Entry entry{base::trimSpace(text.substr(0, equals)),
                    base::trimSpace(text.substr(equals + 1))};
  if (entry.name.empty()) return base::fail("no speaker's name before \"=\"");
  if (entry.voice.empty()) {
    return base::fail("no voice after \"=\" for speaker " + base::quote(entry.name));
  }
  TRY_VOID(checkVoice(entry.voice));
  return entry;
}

// An espeak voice is known only to the engine: it is asked to speak nothing
// with each one, so that a misspelt voice stops the run before any clip.
base::Result<void> checkEspeakVoices(const VoiceMap& voices) {
  std::set<std::string> checked;
  for (const auto& [speaker, voice] : voices) {
    if (!isEspeakVoice(voice) || !checked.insert(voice).second) continue;
    if (auto spoken = espeakSpeech(voice, "", 1.0); !spoken) {
      return base::wrap("invalid voice for speaker " + base::quote(speaker), spoken.error());
    }
  }
  return {};
}

}  // namespace

bool mapsSpeakers(const SpeechOptions& speech) {
  return !speech.VoiceMapFile.empty() || !speech.SpeakerVoices.empty();
}

base::Result<void> checkVoice(std::string_view voice) {
  if (voiceIDMap().contains(std::string(voice))) return {};
  if (isEspeakVoice(voice)) {
    if (voice.size() > std::string_view("espeak:").size()) return {};
    return base::fail("espeak voice without a name: " + base::quote(voice));
  }
  if (voice.size() == kVoiceIDLength && std::ranges::all_of(voice, isLetterOrDigit)) return {};
  std::string names;
  for (const auto& [name, id] : voiceIDMap()) names += name + ", ";
  return base::fail(
      fmt::format("unknown voice {} (use {}a voice ID of {} letters and digits, or espeak:<voice>)",
                  base::quote(voice), names, kVoiceIDLength));
}

base::Result<VoiceMap> parseVoiceMap(std::string_view content) {
  VoiceMap voices;
  std::map<std::string, size_t> lineOf;
  LineReader lines(content);
  std::string_view line;
  while (lines.next(line)) {
    std::string_view text = base::trimSpace(line);
    if (text.empty() || text.starts_with('#')) continue;
    // A comment may follow the voice, which never holds a "#".
    if (const size_t equals = text.find('='); equals != std::string_view::npos) {
      text = text.substr(0, text.find('#', equals));
    }
    auto entry = splitEntry(text);
    if (!entry) {
      return base::fail(fmt::format("line {}: {}", lines.number, entry.error().message));
    }
    const std::string name(entry->name);
    if (const auto first = lineOf.find(name); first != lineOf.end()) {
      return base::fail(fmt::format("line {}: speaker {} is mapped again (first on line {})",
                                    lines.number, base::quote(name), first->second));
    }
    lineOf[name] = lines.number;
    voices[name] = entry->voice;
  }
  return voices;
}

base::Result<VoiceMap> loadVoiceMap(const SpeechOptions& speech) {
  VoiceMap voices;
  if (!speech.VoiceMapFile.empty()) {
    auto content = base::readBoundedFile(speech.VoiceMapFile, base::kMaxSettingsFileSize);
    if (!content) return base::wrap("failed to read voice map", content.error());
    auto parsed = parseVoiceMap(*content);
    if (!parsed) return base::wrap("invalid voice map " + speech.VoiceMapFile, parsed.error());
    voices = std::move(*parsed);
  }
  for (const std::string& given : speech.SpeakerVoices) {
    auto entry = splitEntry(given);
    if (!entry) return base::wrap("invalid --speaker-voice " + base::quote(given), entry.error());
    voices[std::string(entry->name)] = entry->voice;
  }
  TRY_VOID(checkEspeakVoices(voices));
  return voices;
}

void warnAboutAbsentSpeakers(const VoiceMap& voices, const Subtitles& subs, Report& report) {
  std::set<std::string_view> speakers;
  for (const Cue& cue : subs) speakers.insert(cue.Speaker);
  for (const auto& [speaker, voice] : voices) {
    if (!speakers.contains(speaker)) {
      report.warning("the voice map names speaker {}, who speaks no cue of the input",
                     base::quote(speaker));
    }
  }
}

const std::string& voiceOf(const AudioSegment& segment, const SpeechOptions& speech) {
  return segment.Voice.empty() ? speech.DefaultVoice : segment.Voice;
}

std::string voiceLabel(const AudioSegment& segment, const SpeechOptions& speech) {
  std::string label = voiceOf(segment, speech);
  if (mapsSpeakers(speech) && !segment.Speaker.empty()) {
    label += " (speaker " + segment.Speaker + ")";
  }
  return label;
}

}  // namespace dubcast
