// A fake of an OpenAI-compatible chat-completions service on 127.0.0.1:
// POST <base>/chat/completions, answered in the service's envelope
// {"choices":[{"message":{"role":"assistant","content":...}}]}; and the
// reading of the requests cuetranslate sends it.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_server.h"

namespace kit::testing {

struct ChatReply {
  int status = 200;
  std::string content;  // with 200: the assistant's message; else the error body
};

class FakeChatService {
 public:
  // Answers each request, the index-th received; set before the first.
  std::function<ChatReply(const Received&, size_t index)> answer;

  FakeChatService();

  // For OPENAI_BASE_URL: "http://127.0.0.1:<port>/v1".
  std::string baseURL() const;
  std::vector<Received> received() const { return server_.requests(); }

  // Passing faults (429 with Retry-After, 429, 500, 503), the same request
  // failing the same way for one seed.
  void injectFaults(std::optional<FaultMix> mix) { server_.injectFaults(mix); }
  std::map<std::string, int> faultsSent() const { return server_.faultsSent(); }

  // Every answer takes latency; past `most` requests in flight (0: no
  // limit), a request is answered 429 at once.
  void limitInFlight(int most, std::chrono::milliseconds latency) {
    server_.limitInFlight(most, latency);
  }
  int peakInFlight() const { return server_.peakInFlight(); }

 private:
  FakeServer server_;
};

// The JSON that the request's user message holds: "before", "cues" (each
// with "id", "text" and "max_chars") and "after"; null when it has none.
nlohmann::json askedCues(const Received& request);

// The answer a good translator gives: {"translations": [...]} with each
// asked cue's text passed through translate.
std::string translationsOf(const Received& request,
                           const std::function<std::string(const std::string&)>& translate);

}  // namespace kit::testing
