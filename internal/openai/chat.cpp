#include "internal/openai/chat.h"

#include <nlohmann/json.hpp>

#include "internal/base/net/http.h"
#include "internal/base/net/redact.h"

namespace openai {
namespace {

using namespace std::chrono_literals;

// A batch of text is answered in seconds; a slow self-hosted model may take
// a minute or two.
constexpr base::Duration kTimeLimit = 5min;

std::unexpected<base::AttemptFailure> badAnswer(std::string what) {
  return std::unexpected(
      base::AttemptFailure{.error = base::Error{"openai: " + std::move(what)}, .retryable = true});
}

}  // namespace

std::string chatRequestBody(const ChatCompletionNewParams& p) {
  nlohmann::json messages = nlohmann::json::array();
  for (const ChatMessage& m : p.Messages) {
    messages.push_back({{"role", m.Role}, {"content", m.Content}});
  }
  nlohmann::json body{{"model", p.Model}, {"messages", std::move(messages)}};
  if (p.JSONObject) body["response_format"] = {{"type", "json_object"}};
  return body.dump();
}

base::AttemptResult<std::string> completeChatOnce(const Client& client,
                                                  const ChatCompletionNewParams& p,
                                                  base::InFlightLimit* inFlight) {
  base::HttpRequest request{
      .method = "POST",
      .url = client.BaseURL + "/chat/completions",
      .headers = {{"Authorization", "Bearer " + client.key}, {"Content-Type", "application/json"}},
      .body = chatRequestBody(p),
  };
  request.timeLimit = kTimeLimit;
  if (auto valid = base::checkHttpRequest(request); !valid) {
    return base::finalFailure(std::move(valid.error()));
  }
  const base::HttpResponse response = TRY(sendOnce(request, client.key, inFlight));
  const auto reply = nlohmann::json::parse(response.body, nullptr, false);
  if (reply.is_discarded() || !reply.is_object()) {
    return badAnswer(
        "the answer is not a JSON object: " +
        base::redactSecrets(response.body.substr(0, base::kMaxErrorBodyKept), {client.key}));
  }
  const auto choices = reply.find("choices");
  if (choices == reply.end() || !choices->is_array() || choices->empty() ||
      !(*choices)[0].is_object()) {
    return badAnswer("the answer has no choices");
  }
  const auto& message = (*choices)[0].value("message", nlohmann::json::object());
  const auto content = message.find("content");
  if (!message.is_object() || content == message.end() || !content->is_string()) {
    return badAnswer("the answer's message has no text");
  }
  return content->get<std::string>();
}

}  // namespace openai
