// Planning: one segment per cue with its text, neighbours' texts, speed and
// the checksum that names its clip, and the dry-run report of a plan.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/dubcast/report.h"
#include "cmd/dubcast/script/script_options.h"
#include "cmd/dubcast/script/segment.h"
#include "cmd/dubcast/script/subtitles.h"
#include "cmd/dubcast/speech/output_format.h"
#include "cmd/dubcast/speech/speech_options.h"
#include "cmd/dubcast/speech/voice_map.h"

namespace dubcast {

// MD5 of bytes as 32 lowercase hex digits, first byte first.
std::string md5Hex(std::string_view bytes);

// MD5, as 32 lowercase hex digits, of text, prevText, nextText, voiceID,
// the speed with two decimals and, unless it is the default, the output
// format, concatenated: clips of other formats never share a name, while
// the default's names stay those of every existing cache.
std::string calculateChecksum(const std::string& text, const std::string& prevText,
                              const std::string& nextText, const std::string& voiceID, double speed,
                              std::string_view outputFormat = kDefaultOutputFormat);

// The clip folder (TempDir) joined with the checksum and ".mp3" for the
// format "mp3_44100", ".wav" for any other.
std::string clipPath(const std::string& clipFolder, std::string_view outputFormat,
                     const std::string& checksum);

// A segment per cue, stopping at script.Limit when it is above 0; cues after
// the limit still give the last planned segment its next text. A cue whose
// speaker has an entry in voices is spoken (and named) by that voice; its
// clip is named in clipFolder.
std::vector<AudioSegment> planSegments(const Subtitles& subs, const ScriptOptions& script,
                                       const SpeechOptions& speech, const std::string& clipFolder,
                                       const VoiceMap& voices = {});

// The dry-run report, as a result; details[i], when there, is shown as it
// stands just before segment i's text line.
void printSegmentInfo(const std::vector<AudioSegment>& segments, Report& report,
                      std::span<const std::string> details = {});

}  // namespace dubcast
