// Where the parts go when no folder is named.
#pragma once

#include <string>

namespace chopwave {

// The input's folder joined with its last path element and "_parts":
// "d/talk.mp3" -> "d/talk.mp3_parts", "talk.wav" -> "talk.wav_parts".
std::string defaultOutDir(const std::string& input);

}  // namespace chopwave
