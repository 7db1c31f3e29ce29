// A part's transcript kept beside its WAV part, so that a run into the same
// folder after a failure uploads only the parts that have none. The name
// holds a checksum of the part's audio, the model and the language: a part
// cut differently, or asked of another model or in another language, never
// takes a transcript that is not its own.
#pragma once

#include <optional>
#include <string>

#include "internal/base/error.h"

namespace transcribe {

// "<folder>/part_003.<32 hex digits>.srt" for "<folder>/part_003.wav".
// Fails when the part cannot be read.
base::Result<std::string> keptTranscriptPath(const std::string& partPath, const std::string& model,
                                             const std::string& language);

// The transcript kept at path, or nothing when there is none.
std::optional<std::string> readKeptTranscript(const std::string& path);

// Keeps text at path, whole or not at all. A transcript that cannot be kept
// costs only a later upload, so nothing is reported.
void keepTranscript(const std::string& path, const std::string& text);

}  // namespace transcribe
