// Cue text as WebVTT must hold it.
#pragma once

#include <string>
#include <string_view>

namespace subtitles {

// Appends text with "&", "<" and ">" as character references: a "<" would
// open a tag and "-->" would end the cue's text.
void appendEscaped(std::string& out, std::string_view text);

}  // namespace subtitles
