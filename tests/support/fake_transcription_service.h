// A fake of the transcription service on 127.0.0.1 that records every
// request exactly as it came and answers as the test says; and a reader of
// the multipart bodies it receives.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_server.h"

namespace kit::testing {

struct Reply {
  int status = 200;
  std::string body;
  std::string contentType;  // sent when not empty
};

class FakeTranscriptionService {
 public:
  // Answers each request, the index-th received; set before the first.
  std::function<Reply(const Received&, size_t index)> answer = [](const Received&, size_t) {
    return Reply{};
  };

  FakeTranscriptionService();

  // For OPENAI_BASE_URL: "http://127.0.0.1:<port>/v1".
  std::string baseURL() const;
  int port() const { return server_.port(); }
  std::vector<Received> received() const { return server_.requests(); }

  // Passing faults: 429 with Retry-After, 429 without, 500, 503, a
  // connection reset without an answer ("reset"), an answer cut half-way
  // ("cut"), or a stall of the mix's length before anything is sent
  // ("stall"). Requests are the same for the mix when their uploads are,
  // whatever their random multipart boundaries.
  void injectFaults(std::optional<FaultMix> mix) { server_.injectFaults(mix); }
  std::optional<FaultMix> faults() const { return server_.faults(); }
  std::map<std::string, int> faultsSent() const { return server_.faultsSent(); }

  // Past `most` requests in flight (0: no limit), a request is answered 429
  // at once; every answer takes latency.
  void limitInFlight(int most, std::chrono::milliseconds latency) {
    server_.limitInFlight(most, latency);
  }
  int peakInFlight() const { return server_.peakInFlight(); }

 private:
  FakeServer server_;
};

struct FormPart {
  std::string headers;  // the part's header lines, each ending in CRLF
  std::string content;
};

// The parts of a multipart body with the given boundary, or nothing when
// its framing is not exact (delimiters, CRLFs, the closing delimiter).
std::optional<std::vector<FormPart>> parseMultipart(const std::string& body,
                                                    const std::string& boundary);

}  // namespace kit::testing
