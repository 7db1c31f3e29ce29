// A clip from the speech service: its answer streamed to a temporary file
// beside the clip, checked, and turned into the cache's WAV clip; nothing is
// stored unless the whole answer is valid audio.
#pragma once

#include <cstddef>
#include <string>

#include "cmd/dubcast/speech/service_calls.h"
#include "cmd/dubcast/speech/tts_client.h"
#include "internal/base/core/error.h"

namespace dubcast {

// Synthesises req (whose OutputFormat names the answer's format) as the clip
// at path, for segment k (counted from 1). Errors: "failed to generate audio
// for segment %d: %v", "failed to convert raw PCM to PCMAudio for segment
// %d: %v" (an empty or odd PCM answer), those of savePCMClip and saveMP3Clip.
// A request that fails in passing is sent again as calls say, each answer
// into a fresh temporary file; the error is the last attempt's.
base::Result<void> synthesiseClip(const std::string& apiKey, const std::string& voiceID,
                                  const TTSRequest& req, const std::string& path, size_t k,
                                  const ServiceCalls& calls = {});

}  // namespace dubcast
