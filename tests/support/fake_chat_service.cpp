/*
 * Answers chat-completion requests by wrapping what the replaceable answer function returns in the
 * service's JSON envelope. The FakeServer beneath reads the requests and adds faults and limits.
 * It calls answer through a lambda that looks it up each time, so a test can replace it after
 * construction. The default gives each asked cue back with its own text.
 */
#include "tests/support/fake_chat_service.h"

#include "tests/support/openai_stand_in.h"

namespace kit::testing {
namespace {

Answer toAnswer(const ChatReply& reply) {
  std::string body = reply.content;
  // Any other status sends the content as it is, so a test writes the whole error body itself.
  if (reply.status == 200) {
    const nlohmann::json envelope{
        {"id", "chatcmpl-1"},
        {"object", "chat.completion"},
        {"choices",
         {{{"index", 0},
           {"message", {{"role", "assistant"}, {"content", reply.content}}},
           {"finish_reason", "stop"}}}}};
    body = envelope.dump();
  }
  return {reply.status, body, {{"Content-Type", "application/json"}}};
}

}  // namespace

// answer is declared before server_, so it is set before the server's thread starts. With the body
// as the fault key, requests with different bodies count their failures separately.
FakeChatService::FakeChatService()
    : answer([](const Received& r, size_t) {
        return ChatReply{200, translationsOf(r, [](const std::string& t) { return t; })};
      }),
      server_(FakeServer::Setup{
          .answer = [this](const Received& r, size_t index) { return toAnswer(answer(r, index)); },
          .faultAnswer = {},
          .faultKey = [](const Received& r) -> std::optional<std::string> { return r.body; },
          .faultKinds = openAIStatusFaults(),
          .busy = openAIBusy(),
          .overTheLimit = openAIOverTheLimit(),
      }) {}

std::string FakeChatService::baseURL() const { return openAIBaseURL(server_.port()); }

nlohmann::json askedCues(const Received& request) {
  // With exceptions turned off, a body that is not JSON parses to a discarded value, which is no
  // object and so gives null.
  const auto body = nlohmann::json::parse(request.body, nullptr, false);
  if (!body.is_object() || !body.contains("messages")) return nullptr;
  for (const auto& message : body["messages"]) {
    if (message.value("role", "") == "user") {
      const auto asked = nlohmann::json::parse(message.value("content", ""), nullptr, false);
      return asked.is_discarded() ? nullptr : asked;
    }
  }
  return nullptr;
}

std::string translationsOf(const Received& request,
                           const std::function<std::string(const std::string&)>& translate) {
  nlohmann::json translations = nlohmann::json::array();
  const nlohmann::json asked = askedCues(request);
  // A request without readable cues gives {"translations":[]}.
  if (asked.is_object()) {
    for (const auto& cue : asked["cues"]) {
      translations.push_back(
          {{"id", cue["id"]}, {"text", translate(cue["text"].get<std::string>())}});
    }
  }
  return nlohmann::json{{"translations", translations}}.dump();
}

}  // namespace kit::testing
