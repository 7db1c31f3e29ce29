#include "cmd/dubcast/speech/tts_client.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "internal/base/core/text.h"
#include "internal/base/net/http.h"
#include "internal/base/net/redact.h"
#include "internal/base/platform/environment.h"

namespace dubcast {
namespace {

constexpr const char* kPublicBaseURL = "https://api.elevenlabs.io";

// A JSON string: quotes, backslashes and control characters escaped; <, >
// and & (and the JavaScript line separators) as \u escapes so the text is
// safe inside HTML; each invalid UTF-8 byte becomes U+FFFD.
void appendJSONString(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  while (!text.empty()) {
    const base::DecodedRune r = base::decodeRune(text);
    text.remove_prefix(r.size);
    switch (r.rune) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      default:
        break;
    }
    if (r.rune < 0x20 || r.rune == '<' || r.rune == '>' || r.rune == '&') {
      out += "\\u00";
      out += hex[r.rune >> 4];
      out += hex[r.rune & 15];
    } else if (r.rune == 0x2028 || r.rune == 0x2029) {
      out += r.rune == 0x2028 ? "\\u2028" : "\\u2029";
    } else {
      base::appendRune(out, r.rune);
    }
  }
  out += '"';
}

// The shortest text that reads back as the same double: plain decimals in
// [1e-6, 1e21), else exponent form with a two-digit negative exponent cut
// to its digits ("1e-7", "1e+21").
base::Result<void> appendJSONNumber(std::string& out, double value) {
  if (!std::isfinite(value)) {
    return base::fail("json: unsupported value: " + base::floatText(value));
  }
  char buf[64];
  const double magnitude = std::fabs(value);
  const bool plain = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e21);
  const auto end = std::to_chars(buf, buf + sizeof buf, value,
                                 plain ? std::chars_format::fixed : std::chars_format::scientific)
                       .ptr;
  std::string text(buf, end);
  if (const size_t e = text.find("e-0"); e != std::string::npos && text.size() - e == 4) {
    text.erase(e + 2, 1);
  }
  out += text;
  return {};
}

void appendMember(std::string& out, std::string_view key, std::string_view value) {
  if (out.size() > 1) out += ',';
  appendJSONString(out, key);
  out += ':';
  appendJSONString(out, value);
}

// A path segment or query value: letters, digits, '_' and '-' kept, every
// other byte as %XX, so no name can add a path element, a query or a dot
// segment.
std::string escapeURLPart(std::string_view text) { return base::percentEncode(text, "-_"); }

bool hasControlCharacter(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  }
  return false;
}

// A media type that is no audio but a message: an error page or document
// that a service or a proxy sent with status 200.
bool isTextual(std::string_view contentType) {
  const std::string type =
      base::lowerAscii(base::trimSpace(contentType.substr(0, contentType.find(';'))));
  return type.starts_with("text/") || type == "application/json" || type.ends_with("+json") ||
         type == "application/xml" || type.ends_with("+xml");
}

// The start of what was written to the file, as a body for a message.
std::string writtenBody(base::File& file, std::uint64_t size, std::string_view apiKey) {
  base::HttpResponse written{.bodySize = size};
  written.body.resize(static_cast<size_t>(std::min<std::uint64_t>(size, base::kMaxErrorBodyKept)));
  const auto got = file.readAt(written.body.data(), written.body.size(), 0);
  written.body.resize(got ? *got : 0);
  return base::shownBody(written, {apiKey});
}

base::AttemptResult<std::uint64_t> speak(const std::string& apiKey, const std::string& voiceID,
                                         const TTSRequest& req, base::File& audio,
                                         const AnswerLimits& limits, const TTSService& service) {
  const std::string url = service.BaseURL + "/v1/text-to-speech/" + escapeURLPart(voiceID) +
                          "?output_format=" + escapeURLPart(req.OutputFormat);
  auto body = marshalTTSRequest(req);
  if (!body)
    return base::finalFailure(base::wrap("failed to marshal request", body.error()).error());

  base::HttpRequest request{.method = "POST",
                            .url = url,
                            .headers = {{"xi-api-key", apiKey},
                                        {"Content-Type", "application/json"},
                                        {"Accept", "audio/pcm"}},
                            .body = std::move(*body),
                            .responseFile = &audio,
                            .maxBodySize = limits.maxBytes,
                            .timeLimit = limits.timeLimit,
                            .keepPartialResponse = true};
  if (hasControlCharacter(voiceID) || hasControlCharacter(req.OutputFormat)) {
    return base::finalFailure(
        base::Error{"failed to create HTTP request: invalid control character in URL"});
  }
  if (auto ok = base::checkHttpRequest(request); !ok) {
    return base::finalFailure(base::wrap("failed to create HTTP request", ok.error()).error());
  }
  auto response = base::exchangeHttpRequest(request);
  if (!response) {
    return base::transportFailure(
        base::wrap("failed to make HTTP request", response.error().error).error(),
        response.error());
  }
  if (response->status != 200) {
    // A cut error body is reported with what arrived of it; that of another
    // 2xx status went to the file.
    const bool written = response->status / 100 == 2;
    return base::statusFailure(
        base::Error{"non-200 response: " + std::to_string(response->status) + " - " +
                    (written ? writtenBody(audio, response->bodySize, apiKey)
                             : base::shownBody(*response, {apiKey}))},
        *response);
  }
  if (response->bodyError) {
    base::AttemptFailure failure{
        base::wrap("failed to read response body", *response->bodyError).error(),
        response->bodyCut};
    return std::unexpected(std::move(failure));
  }
  const std::string_view contentType = base::findHeader(*response, "Content-Type").value_or("");
  if (isTextual(contentType)) {
    return base::finalFailure(base::Error{"non-audio response: " + std::string(contentType) +
                                          " - " + writtenBody(audio, response->bodySize, apiKey)});
  }
  return response->bodySize;
}

}  // namespace

base::Result<std::string> marshalTTSRequest(const TTSRequest& req) {
  std::string out = "{";
  appendMember(out, "text", req.Text);
  appendMember(out, "model_id", req.ModelID);
  if (!req.PreviousText.empty()) appendMember(out, "previous_text", req.PreviousText);
  if (!req.NextText.empty()) appendMember(out, "next_text", req.NextText);
  if (req.VoiceSettings) {
    out += ",\"voice_settings\":{";
    if (req.VoiceSettings->Speed != 0) {
      out += "\"speed\":";
      TRY_VOID(appendJSONNumber(out, req.VoiceSettings->Speed));
    }
    out += '}';
  }
  if (!req.OutputFormat.empty()) appendMember(out, "output_format", req.OutputFormat);
  out += '}';
  return out;
}

TTSService defaultTTSService() {
  const std::string url = base::environmentValue("ELEVENLABS_BASE_URL");
  return {url.empty() ? kPublicBaseURL : url};
}

base::AttemptResult<std::uint64_t> attemptTextToSpeech(const std::string& apiKey,
                                                       const std::string& voiceID,
                                                       const TTSRequest& req, base::File& audio,
                                                       const AnswerLimits& limits,
                                                       const TTSService& service) {
  auto written = speak(apiKey, voiceID, req, audio, limits, service);
  // A service that echoes the request cannot make the key appear in a message.
  if (!written) {
    written.error().error.message =
        base::redactSecrets(std::move(written.error().error.message), {apiKey});
  }
  return written;
}

base::Result<std::uint64_t> textToSpeech(const std::string& apiKey, const std::string& voiceID,
                                         const TTSRequest& req, base::File& audio,
                                         const AnswerLimits& limits, const TTSService& service) {
  auto written = attemptTextToSpeech(apiKey, voiceID, req, audio, limits, service);
  if (!written) return std::unexpected(std::move(written.error().error));
  return *written;
}

}  // namespace dubcast
