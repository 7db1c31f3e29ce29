// What the output's name asks for: the file's format, told by its
// extension, and the path it is written at.
#pragma once

#include <string>

#include "internal/base/core/error.h"

namespace dubcast {

enum class OutputKind { Wav, Flac, Ogg, Opus, Mp3, Mp4, Mkv };

struct OutputTarget {
  std::string path;
  OutputKind kind = OutputKind::Wav;
};

bool isVideoKind(OutputKind kind);

// The extensions are compared without regard to letter case ("talk.WAV" is
// a WAV file by that name); a name without one ("talk") gets ".wav"
// appended. Errors: an empty name, a name of a folder ("out/", ".", an existing folder),
// an unknown extension, a video extension without a video to dub, a video
// to dub without a video extension.
base::Result<OutputTarget> outputTarget(const std::string& name, bool dubbingVideo);

}  // namespace dubcast
