// A fake text-to-speech service on 127.0.0.1 that speaks the real service's
// wire format: POST /v1/text-to-speech/<voice>?output_format=<format> with
// the headers xi-api-key, Content-Type: application/json and Accept:
// audio/pcm, answered with raw 16-bit PCM. It records every request, checks
// its form, and answers from a script: audio of any format and content
// type, error statuses, odd byte counts, or a stall in the middle of the
// body.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/fake_server.h"

namespace kit::testing {

// One request as the fake received it.
struct TTSCall {
  std::string voiceID;       // the path's last element, decoded
  std::string outputFormat;  // the query's output_format
  std::string apiKey;        // xi-api-key (an empty header reads as empty)
  std::string contentType;
  std::string accept;
  std::string body;  // the exact bytes
  // What is wrong with the request's form (path, query, headers, a body
  // that is not a JSON object or whose output_format differs from the
  // query's); empty when it is well-formed. A malformed request is answered
  // with status 400 and these words.
  std::string problem;
};

struct TTSReply {
  int status = 200;
  std::string body;
  // When not negative, the answer declares the whole body but sends only
  // this many bytes, then stalls until the fake is destroyed.
  int64_t stallAfter = -1;
  // Empty: audio/pcm for status 200, application/json for any other.
  std::string contentType;
};

// n samples of a 441 Hz square wave at a quarter of full scale, as the
// service's pcm_44100 bytes (signed 16-bit little endian).
std::string pcmTone(size_t samples);

class FakeTTS {
 public:
  // Answers every well-formed request with the responder's reply; the
  // default gives 0.5 s of pcmTone.
  FakeTTS();
  ~FakeTTS() = default;
  FakeTTS(const FakeTTS&) = delete;
  FakeTTS& operator=(const FakeTTS&) = delete;

  // For ELEVENLABS_BASE_URL: "http://127.0.0.1:<port>".
  std::string baseURL() const;

  void setResponder(std::function<TTSReply(const TTSCall&)> responder);
  // Replies used in order, one per request, before the responder.
  void script(std::vector<TTSReply> replies);

  std::vector<TTSCall> calls() const;

  // Waits until a stalled answer has sent its first bytes (or the timeout
  // in milliseconds passes); true when one has.
  bool waitForStall(int timeoutMs) const;

  // From now on, answers fail as the mix says: 429 with Retry-After, 429
  // without, 500, 503, the body declared and the connection closed before
  // it ("closed"), a body cut half-way ("cut"), or a declared body that does
  // not come for the mix's stall ("stall"). A malformed request never fails.
  void injectFaults(FaultMix mix);
  // The faults sent so far, by kind ("429 Retry-After", "500", "cut", ...).
  std::map<std::string, int> faultsSent() const;

  // As the real service does: every answer takes latency, and a request that
  // finds `most` others in flight is answered 429 at once.
  void limitInFlight(int most, std::chrono::milliseconds latency);
  // The most requests that were in flight at once.
  int peakInFlight() const;

 private:
  // The reply to a well-formed request: the script's next, or the
  // responder's.
  TTSReply reply(const TTSCall& call);
  Answer answer(const Received& request);

  mutable std::mutex mutex_;
  std::vector<TTSReply> script_;
  std::function<TTSReply(const TTSCall&)> responder_;
  FakeServer server_;
};

}  // namespace kit::testing
