#include "internal/openai/client.h"

#include <nlohmann/json.hpp>

#include "internal/base/environment.h"
#include "internal/base/http.h"
#include "internal/base/redact.h"
#include "internal/openai/multipart.h"

namespace openai {
namespace {

base::Result<std::string> readAll(base::File& file) {
  std::string data;
  char buffer[1 << 16];
  for (;;) {
    const size_t n = TRY(file.read(buffer, sizeof buffer, "audio"));
    if (n == 0) return data;
    data.append(buffer, n);
  }
}

base::Result<std::string> textMember(const std::string& body) {
  const auto reply = nlohmann::json::parse(body, nullptr, false);
  if (reply.is_discarded()) return base::fail("json: the reply is not valid JSON");
  if (!reply.is_object()) return base::fail("json: the reply is not an object");
  const auto text = reply.find("text");
  if (text == reply.end() || text->is_null()) return std::string();
  if (!text->is_string()) return base::fail("json: member \"text\" is not a string");
  return text->get<std::string>();
}

base::Result<Transcription> transcribe(const Client& client, const AudioTranscriptionNewParams& p) {
  MultipartBody body = newMultipartBody();
  addFilePart(body, "file", "audio.mp3", TRY(readAll(*p.File)));
  addField(body, "model", p.Model.name);
  if (!p.ResponseFormat.empty()) addField(body, "response_format", p.ResponseFormat);
  if (!p.Language.empty()) addField(body, "language", p.Language);
  closeBody(body);

  base::HttpRequest request{
      .method = "POST",
      .url = client.BaseURL + "/audio/transcriptions",
      .headers = {{"Authorization", "Bearer " + client.key}, {"Content-Type", contentType(body)}},
      .body = std::move(body.bytes),
  };
  TRY_VOID(base::checkHttpRequest(request));
  const base::HttpResponse response = TRY(base::sendHttpRequest(request));
  if (response.status != 200) {
    std::string status = std::to_string(response.status);
    if (!response.reason.empty()) status += " " + response.reason;
    return base::fail("openai: " + status + ": " + base::shownBody(response));
  }
  const std::string& format = p.ResponseFormat;
  if (format == "srt" || format == "vtt" || format == "text") return Transcription{response.body};
  return Transcription{TRY(textMember(response.body))};
}

}  // namespace

Client NewClient(std::string key) {
  std::string base = kDefaultBaseURL;
  if (std::string env = ::base::environmentValue("OPENAI_BASE_URL"); !env.empty()) {
    base = std::move(env);
  }
  while (!base.empty() && base.back() == '/') base.pop_back();
  return Client{std::move(key), std::move(base)};
}

base::Result<Transcription> Transcribe(const Client& client, const AudioTranscriptionNewParams& p) {
  auto result = transcribe(client, p);
  // A service that echoes the key cannot make it appear in a message.
  if (!result)
    return base::fail(base::redactSecrets(std::move(result.error().message), {client.key}));
  return result;
}

}  // namespace openai
