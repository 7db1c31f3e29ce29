// The chat-completions service: one conversation sent to
// <base>/chat/completions, the first choice's message back.
#pragma once

#include <string>
#include <vector>

#include "internal/base/net/in_flight_limit.h"
#include "internal/base/net/retry.h"
#include "internal/openai/client.h"

namespace openai {

struct ChatMessage {
  std::string Role;  // "system", "user" or "assistant"
  std::string Content;
};

struct ChatCompletionNewParams {
  std::string Model;
  std::vector<ChatMessage> Messages;
  bool JSONObject = false;  // asks for response_format {"type": "json_object"}
};

// The request's JSON body.
std::string chatRequestBody(const ChatCompletionNewParams& p);

// One request: the first choice's message content. A failure of the
// exchange is as sendOnce tells it; an answer without that content (not
// JSON, no choices, no string) fails retryably with "openai: <what>", as a
// service that answered in passing with something else may answer well
// the next time.
base::AttemptResult<std::string> completeChatOnce(const Client& client,
                                                  const ChatCompletionNewParams& p,
                                                  base::InFlightLimit* inFlight = nullptr);

}  // namespace openai
