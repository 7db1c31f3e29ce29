// The joined subtitles as WebVTT, for an output named *.vtt: the same cues
// and times, which players and the dubbing tool read as well.
#pragma once

#include <string>
#include <string_view>

namespace transcribe {

// Whether the output name asks for WebVTT: it ends in ".vtt", in any case.
bool wantsWebVTT(std::string_view outputPath);

// srt as written by appendRenumbered (lines ending in "\n", every timing
// line nothing but its pair) as a WebVTT file: the header line,
// timings with a full stop before the milliseconds, cue numbers kept as
// cue identifiers, and the text's "&", "<" and ">" as character references,
// so that no text reads as markup or as a timing.
std::string srtToWebVTT(std::string_view srt);

}  // namespace transcribe
