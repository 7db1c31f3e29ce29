#include "internal/openai/client.h"

#include <nlohmann/json.hpp>

#include "internal/base/core/text.h"
#include "internal/base/net/http.h"
#include "internal/base/net/redact.h"
#include "internal/base/platform/environment.h"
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

// The time one upload and its answer may take: the service transcribes a
// part in well under a minute, the rest is the upload's.
base::Duration timeLimitFor(std::uint64_t uploadBytes) {
  constexpr std::uint64_t kMB = 1000000;
  return std::chrono::minutes(5) +
         std::chrono::minutes(1) * static_cast<std::int64_t>((uploadBytes + kMB - 1) / kMB);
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

// A media type that no transcript comes as: the page or error document of a
// proxy or portal that answered 200 in the service's place.
bool isDocumentType(std::string_view contentType) {
  const std::string type =
      base::lowerAscii(base::trimSpace(contentType.substr(0, contentType.find(';'))));
  return type == "text/html" || type == "application/xhtml+xml" || type == "application/json" ||
         type.ends_with("+json") || type == "application/xml" || type == "text/xml" ||
         type.ends_with("+xml");
}

// The start of a 200 answer's body, for a message.
std::string startOfBody(const base::HttpResponse& response, std::string_view key) {
  base::HttpResponse start{.body = response.body.substr(0, base::kMaxErrorBodyKept),
                           .bodySize = response.body.size()};
  return base::shownBody(start, {key});
}

base::InFlightLimit::Outcome outcomeOf(const base::AttemptResult<base::HttpResponse>& result) {
  if (result) return base::InFlightLimit::Outcome::Success;
  return result.error().overloaded ? base::InFlightLimit::Outcome::Overloaded
                                   : base::InFlightLimit::Outcome::Other;
}

}  // namespace

base::AttemptResult<base::HttpResponse> sendOnce(const base::HttpRequest& request,
                                                 const std::string& key,
                                                 base::InFlightLimit* inFlight) {
  base::InFlightSlot slot(inFlight);
  auto result = [&]() -> base::AttemptResult<base::HttpResponse> {
    auto response = base::exchangeHttpRequest(request);
    if (!response) return base::transportFailure(response.error().error, response.error());
    if (response->status != 200) {
      std::string status = std::to_string(response->status);
      if (!response->reason.empty()) status += " " + response->reason;
      return base::statusFailure(
          base::Error{"openai: " + status + ": " + base::shownBody(*response, {key})}, *response);
    }
    return std::move(*response);
  }();
  slot.release(outcomeOf(result));
  if (!result) {
    result.error().error.message =
        base::redactSecrets(std::move(result.error().error.message), {key});
  }
  return result;
}

Client NewClient(std::string key) {
  std::string base = kDefaultBaseURL;
  if (std::string env = ::base::environmentValue("OPENAI_BASE_URL"); !env.empty()) {
    base = std::move(env);
  }
  while (!base.empty() && base.back() == '/') base.pop_back();
  return Client{std::move(key), std::move(base)};
}

base::Result<Transcription> Transcribe(const Client& client, const AudioTranscriptionNewParams& p,
                                       const TranscribeCalls& calls) {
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
  request.timeLimit = calls.timeLimit.value_or(timeLimitFor(request.body.size()));
  TRY_VOID(base::checkHttpRequest(request));
  const base::HttpResponse response =
      TRY(base::withRetries<base::HttpResponse>(calls.retrying, calls.subject, [&] {
        return sendOnce(request, client.key, calls.inFlight);
      }));
  const std::string& format = p.ResponseFormat;
  if (format == "srt" || format == "vtt" || format == "text") {
    const std::string_view type = base::findHeader(response, "Content-Type").value_or("");
    if (isDocumentType(type)) {
      return base::fail("openai: not a transcript: " + std::string(type) + " - " +
                        startOfBody(response, client.key));
    }
    return Transcription{response.body};
  }
  return Transcription{TRY(textMember(response.body))};
}

}  // namespace openai
