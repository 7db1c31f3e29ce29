// A part's transcript kept beside its WAV part, so that a run into the same
// folder after a failure uploads only the parts that have none. The name
// holds a checksum of the part's audio, the model and the language: a part
// cut differently, or asked of another model or in another language, never
// takes a transcript that is not its own.
#pragma once

#include <optional>
#include <string>

#include "internal/base/core/error.h"

namespace transcribe {

// "<folder>/part_003.<32 hex digits>.srt" for "<folder>/part_003.wav".
// Fails when the part cannot be read.
base::Result<std::string> keptTranscriptPath(const std::string& partPath, const std::string& model,
                                             const std::string& language);

// The transcript kept at path, or nothing when nothing has the name. In a
// folder others may write, what has the name counts only when this user
// kept it: fails for a link, another user's file, a file with other names
// (openOwnFile's errors) and a text that is not SRT (checkSRT's), which a
// run then sends again.
base::Result<std::optional<std::string>> readKeptTranscript(const std::string& path);

// Keeps text at path, whole or not at all, for this user alone to read. A
// transcript that cannot be kept costs only a later upload, so nothing is
// reported.
void keepTranscript(const std::string& path, const std::string& text);

}  // namespace transcribe
