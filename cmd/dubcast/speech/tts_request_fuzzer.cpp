// Feeds arbitrary subtitle text and speeds to the request encoder: the body
// must be one JSON object that reads back as the text (invalid UTF-8 bytes
// as U+FFFD), or an error for a speed that is not finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string_view>

#include "cmd/dubcast/speech/tts_client.h"
#include "internal/base/core/text.h"

namespace {

std::string withReplacements(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const base::DecodedRune r = base::decodeRune(text);
    text.remove_prefix(r.size);
    base::appendRune(out, r.rune);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  double speed = 1.0;
  if (size >= sizeof speed) {
    std::memcpy(&speed, data, sizeof speed);
    data += sizeof speed;
    size -= sizeof speed;
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const size_t cut = text.find('\0');
  dubcast::TTSRequest req{std::string(text.substr(0, cut)),
                          "eleven_multilingual_v2",
                          "",
                          cut == std::string_view::npos ? "" : std::string(text.substr(cut + 1)),
                          dubcast::VoiceSettings{speed},
                          "pcm_44100"};
  const auto body = dubcast::marshalTTSRequest(req);
  if (!body) {
    if (std::isfinite(speed)) std::abort();
    return 0;
  }
  const nlohmann::json doc = nlohmann::json::parse(*body, nullptr, false);
  if (!doc.is_object() || doc["text"] != withReplacements(req.Text)) std::abort();
  if (!req.NextText.empty() && doc["next_text"] != withReplacements(req.NextText)) std::abort();
  if (speed != 0 && doc["voice_settings"]["speed"].get<double>() != speed) std::abort();
  if (body->find_first_of("<>&\n") != std::string::npos) std::abort();
  return 0;
}
