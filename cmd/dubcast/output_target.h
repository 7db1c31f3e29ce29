// What the output's name asks for: the file's format, told by its
// extension, and the path it is written at.
#pragma once

#include <string>

#include "internal/base/error.h"

namespace dubcast {

enum class OutputKind { Wav, Flac, Ogg, Opus, Mp3, Mp4, Mkv };

struct OutputTarget {
  std::string path;
  OutputKind kind = OutputKind::Wav;
};

bool isVideoKind(OutputKind kind);

// The extensions are compared as written, in lower case. A name without
// one, or one that does not end in ".wav" only by letter case ("talk",
// "talk.WAV"), gets ".wav" appended as it always did. Errors: an unknown
// extension, a video extension without a video to dub, a video to dub
// without a video extension.
base::Result<OutputTarget> outputTarget(const std::string& name, bool dubbingVideo);

}  // namespace dubcast
