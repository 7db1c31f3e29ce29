// What the stand-ins of the OpenAI-compatible services share: their base
// URL and their errors, in the services' own shape.
#pragma once

#include <string>
#include <vector>

#include "tests/support/fake_server.h"

namespace kit::testing {

// For OPENAI_BASE_URL: "http://127.0.0.1:<port>/v1".
inline std::string openAIBaseURL(int port) {
  return "http://127.0.0.1:" + std::to_string(port) + "/v1";
}

// The passing faults these services answer with a status.
inline std::vector<FaultKind> openAIStatusFaults() {
  return {{"429 Retry-After", FaultForm::Status},
          {"429", FaultForm::Status},
          {"500", FaultForm::Status},
          {"503", FaultForm::Status}};
}

inline Answer openAIBusy() { return {.status = 503, .body = R"({"error":{"message":"busy"}})"}; }

inline Answer openAIOverTheLimit() {
  return {.status = 429, .body = R"({"error":{"message":"Rate limit reached for requests"}})"};
}

}  // namespace kit::testing
