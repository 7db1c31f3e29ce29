// A voice per speaker: the lines "Name = Voice" of a --voice-map file and
// the --speaker-voice options choose which voice speaks the cues of each
// speaker; every other cue is spoken by the default voice.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "cmd/dubcast/report.h"
#include "cmd/dubcast/script/segment.h"
#include "cmd/dubcast/script/subtitles.h"
#include "cmd/dubcast/speech/speech_options.h"
#include "internal/base/core/error.h"

namespace dubcast {

using VoiceMap = std::map<std::string, std::string>;  // speaker -> voice, as written

// Whether the run maps speakers to voices (--voice-map or --speaker-voice).
bool mapsSpeakers(const SpeechOptions& speech);

// A voice a map may name: a name of the voice table, a service voice ID (20
// letters and digits) or "espeak:<voice>".
base::Result<void> checkVoice(std::string_view voice);

// The lines of a map file: "Name = Voice", blank lines and "#" comments (a
// whole line, or after the voice). Errors name the line: "line 3: ...".
base::Result<VoiceMap> parseVoiceMap(std::string_view content);

// The map file, then each --speaker-voice over it; every voice checked, an
// espeak voice by the engine itself. Errors: "failed to read voice map
// <path>: ...", "invalid --speaker-voice <value>: ...".
base::Result<VoiceMap> loadVoiceMap(const SpeechOptions& speech);

// A warning for each mapped speaker who speaks no cue of subs.
void warnAboutAbsentSpeakers(const VoiceMap& voices, const Subtitles& subs, Report& report);

// The voice that speaks the segment, as written.
const std::string& voiceOf(const AudioSegment& segment, const SpeechOptions& speech);

// The voice as the progress lines name it: with speakers mapped, followed by
// the speaker, "Basil (speaker Anna)".
std::string voiceLabel(const AudioSegment& segment, const SpeechOptions& speech);

}  // namespace dubcast
