// The text-to-speech service client: one POST per clip, the raw audio back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "internal/base/core/duration.h"
#include "internal/base/core/error.h"
#include "internal/base/net/retry.h"
#include "internal/base/platform/file.h"

namespace dubcast {

struct VoiceSettings {
  double Speed = 0;  // "speed", left out when exactly 0
};

// The request body, encoded with its members in this order and the optional
// ones left out when empty (absent).
struct TTSRequest {
  std::string Text;                                     // "text"
  std::string ModelID;                                  // "model_id"
  std::string PreviousText;                             // "previous_text"
  std::string NextText;                                 // "next_text"
  std::optional<dubcast::VoiceSettings> VoiceSettings;  // "voice_settings"
  std::string OutputFormat;                             // "output_format"
};

// Compact JSON with shortest round-trip numbers, <, > and & escaped as
// \u003c, \u003e, \u0026 and invalid UTF-8 bytes as U+FFFD. Fails on a speed
// that is not finite.
base::Result<std::string> marshalTTSRequest(const TTSRequest& req);

struct TTSService {
  std::string BaseURL;  // scheme and host, no trailing slash
};

// ELEVENLABS_BASE_URL, by default the public API host.
TTSService defaultTTSService();

// What one answer may take: its bytes, and the time of the whole exchange
// (from connecting until its last byte).
struct AnswerLimits {
  std::uint64_t maxBytes = 0;
  base::Duration timeLimit{0};
};

// Writes the body of a 200 answer, unchanged, to audio (an empty file open
// for reading and writing) as it arrives, and returns its size. Errors: "failed to marshal
// request: %v", "failed to create HTTP request: %v", "failed to make HTTP
// request: %v" (also past the time limit), "failed to read response body: %v"
// (also for an answer beyond its limits), "non-200 response: %d - %s" (the body, shortened
// past 64 KiB), "non-audio response: %s - %s" (a 200 answer whose
// Content-Type says text, HTML, JSON or XML, and the start of its body). The
// API key never appears in an error.
base::Result<std::uint64_t> textToSpeech(const std::string& apiKey, const std::string& voiceID,
                                         const TTSRequest& req, base::File& audio,
                                         const AnswerLimits& limits,
                                         const TTSService& service = defaultTTSService());

// textToSpeech as one attempt of several: the failure says whether sending
// again may mend it (a transport failure, a cut answer, 408, 429 and the
// passing 5xx), and how long the service asked to wait.
base::AttemptResult<std::uint64_t> attemptTextToSpeech(
    const std::string& apiKey, const std::string& voiceID, const TTSRequest& req, base::File& audio,
    const AnswerLimits& limits, const TTSService& service = defaultTTSService());

}  // namespace dubcast
