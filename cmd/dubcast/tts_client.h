// The text-to-speech service client: one POST per clip, the raw audio back.
#pragma once

#include <optional>
#include <string>

#include "internal/base/duration.h"
#include "internal/base/error.h"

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
  base::Duration TimeLimit{0};
};

// ELEVENLABS_BASE_URL (default the public API host) and one hour for the
// whole exchange.
TTSService defaultTTSService();

// The response body of a 200 answer, unchanged. Errors: "failed to marshal
// request: %v", "failed to create HTTP request: %v", "failed to make HTTP
// request: %v", "failed to read response body: %v", "non-200 response: %d - %s".
base::Result<std::string> textToSpeech(const std::string& apiKey, const std::string& voiceID,
                                       const TTSRequest& req,
                                       const TTSService& service = defaultTTSService());

}  // namespace dubcast
