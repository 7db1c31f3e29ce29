// MP3 conversion of a WAV part by the outside converter ffmpeg.
#pragma once

#include <string>

#include "internal/base/core/error.h"

namespace transcribe {

// The path with its extension (from the last dot of the last path element)
// replaced by ".mp3", or ".mp3" appended when it has none.
std::string mp3PathFor(const std::string& path);

// Runs "ffmpeg -y -i <path> <mp3 path>" and returns the MP3's path. The MP3
// is created anew first, for this user alone, so that whatever stood at its
// name (a link above all) is replaced, not written through. Fails with "ffmpeg not found: ..."
// before creating anything, "remove/open <mp3 path>: ...", or "ffmpeg: <run
// error>: <ffmpeg's output>".
base::Result<std::string> convertToMP3(const std::string& path);

}  // namespace transcribe
