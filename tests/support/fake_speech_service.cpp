/*
 * Turns the raw requests of the fake server into checked calls, and replies into answers. A
 * callback runs on its connection's thread: callOf takes the request apart and notes the first
 * thing wrong with its form, and a well-formed call then uses up a scripted reply or asks the
 * responder. Script and responder are shared by those threads under one mutex. The record of
 * requests, the faults and the in-flight limit stay in the server.
 */
#include "tests/support/fake_speech_service.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <nlohmann/json.hpp>
#include <string_view>

namespace kit::testing {
namespace {

constexpr std::string_view kPathPrefix = "/v1/text-to-speech/";

// A query's '+' stands for a space; a path's is itself.
std::string percentDecoded(std::string_view text, bool plusIsSpace = false) {
  // The cast matters: isxdigit is undefined for a negative char, which a byte above 0x7f can be.
  const auto hex = [&](size_t at) { return std::isxdigit(static_cast<unsigned char>(text[at])); };
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    // A '%' without two hex digits after it stays as it is: "%2F" gives "/", but "%2" at the end
    // stays "%2".
    if (text[i] == '%' && i + 2 < text.size() && hex(i + 1) && hex(i + 2)) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += plusIsSpace && text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

// The query's parameters, decoded.
std::multimap<std::string, std::string> queryOf(std::string_view query) {
  // A multimap keeps a repeated name twice, so callOf's count of parameters also catches
  // output_format sent two times.
  std::multimap<std::string, std::string> params;
  while (!query.empty()) {
    const std::string_view pair = query.substr(0, query.find('&'));
    // The pair goes together with its '&'; min keeps the last pair, which has none, from removing
    // more than is left.
    query.remove_prefix(std::min(query.size(), pair.size() + 1));
    const size_t eq = pair.find('=');
    // A pair without '=' is a name with an empty value; without that test, npos + 1 would wrap to
    // 0 and give the name as its own value.
    params.emplace(percentDecoded(pair.substr(0, eq), true),
                   eq == std::string_view::npos ? "" : percentDecoded(pair.substr(eq + 1), true));
  }
  return params;
}

std::string headerOf(const Received& request, const char* name) {
  const std::string value = request.header(name);
  return value == "<none>" ? "" : value;
}

TTSCall callOf(const Received& request) {
  TTSCall call;
  const std::string_view target = request.path;
  const std::string_view path = target.substr(0, target.find('?'));
  // A path shorter than the target means that a '?' was found; the 1 skips it.
  const auto params = queryOf(path.size() < target.size() ? target.substr(path.size() + 1) : "");
  if (path.starts_with(kPathPrefix)) call.voiceID = percentDecoded(path.substr(kPathPrefix.size()));
  if (const auto it = params.find("output_format"); it != params.end()) {
    call.outputFormat = it->second;
  }
  call.apiKey = headerOf(request, "xi-api-key");
  call.contentType = headerOf(request, "Content-Type");
  call.accept = headerOf(request, "Accept");
  call.body = request.body;
  // The checks run in order and the first that fails gives the words. The voice is tested after
  // decoding, so "a%2Fb" is refused just as "a/b" is.
  if (request.method != "POST" || !path.starts_with(kPathPrefix) || call.voiceID.empty() ||
      call.voiceID.find('/') != std::string::npos) {
    call.problem = "path is not " + std::string(kPathPrefix) + "<voice id>: " + std::string(path);
  } else if (params.size() != 1 || !params.contains("output_format")) {
    call.problem = "query must hold output_format alone";
  } else if (call.contentType != "application/json") {
    call.problem = "Content-Type is not application/json";
  } else if (call.accept != "audio/pcm") {
    call.problem = "Accept is not audio/pcm";
  } else {
    // With exceptions off, text that is not JSON gives a discarded value, which is no object and
    // so fails the next test.
    const nlohmann::json body = nlohmann::json::parse(call.body, nullptr, false);
    if (!body.is_object() || !body.contains("text") || !body["text"].is_string()) {
      call.problem = "body is not a JSON object with a text";
    } else if (body.value("output_format", std::string()) != call.outputFormat) {
      call.problem = "output_format differs between query and body";
    }
  }
  return call;
}

Answer toAnswer(const TTSReply& reply) {
  const std::string contentType = !reply.contentType.empty() ? reply.contentType
                                  : reply.status == 200      ? "audio/pcm"
                                                             : "application/json";
  return Answer{reply.status, reply.body, {{"Content-Type", contentType}}, reply.stallAfter};
}

Answer jsonAnswer(int status, std::string body) {
  return Answer{status, std::move(body), {{"Content-Type", "application/json"}}};
}

}  // namespace

std::string pcmTone(size_t samples) {
  std::string out;
  out.reserve(samples * 2);
  for (size_t i = 0; i < samples; i++) {
    // 50 samples up and 50 down make a period of 100, which is 441 Hz at 44100 samples a second;
    // 8192 is a quarter of 32768.
    const int16_t value = (i / 50) % 2 == 0 ? 8192 : -8192;
    // Low byte first: 8192 (0x2000) goes out as 00 20, and -8192 (0xE000) as 00 E0.
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
  }
  return out;
}

// The callbacks use this object's mutex, script and responder. These are declared before server_,
// so they are built before it and destroyed after it; keep server_ the last member.
FakeTTS::FakeTTS()
    : responder_([](const TTSCall&) {
        return TTSReply{200, pcmTone(22050), -1};
      }),
      server_(FakeServer::Setup{
          .answer = [this](const Received& r, size_t) { return answer(r); },
          // A failing answer's body is the responder's, not the script's.
          .faultAnswer =
              [this](const Received& r, size_t) {
                // The responder runs with the mutex held, here and in reply, so its calls never
                // overlap. It must not call setResponder or script on the same fake, which would
                // lock the mutex again.
                const std::lock_guard lock(mutex_);
                Answer partial = toAnswer(responder_(callOf(r)));
                // The kind of fault decides where the answer breaks off, so a stall of the
                // responder's own is dropped.
                partial.stallAfter = -1;
                return partial;
              },
          .faultKey = [](const Received& r) -> std::optional<std::string> {
            if (!callOf(r).problem.empty()) return std::nullopt;
            // Requests with the same body count as the same for the mix, even when their voices
            // differ.
            return r.body;
          },
          .faultKinds = {{"429 Retry-After", FaultForm::Status},
                         {"429", FaultForm::Status},
                         {"500", FaultForm::Status},
                         {"503", FaultForm::Status},
                         {"closed", FaultForm::HeadOnly},
                         {"cut", FaultForm::HalfBody},
                         {"stall", FaultForm::HeadThenSilence}},
          .busy = jsonAnswer(503, R"({"detail":{"status":"system_busy","message":"try again"}})"),
          .overTheLimit = jsonAnswer(
              429,
              R"({"detail":{"status":"too_many_concurrent_requests","message":"Too many concurrent requests"}})"),
      }) {}

Answer FakeTTS::answer(const Received& request) {
  const TTSCall call = callOf(request);
  // A malformed request returns before reply is called, so it uses up no scripted reply.
  if (!call.problem.empty()) return toAnswer(TTSReply{400, call.problem, -1});
  return toAnswer(reply(call));
}

TTSReply FakeTTS::reply(const TTSCall& call) {
  const std::lock_guard lock(mutex_);
  if (!script_.empty()) {
    // Requests that arrive together take their replies in the order in which their threads get the
    // lock.
    TTSReply next = std::move(script_.front());
    script_.erase(script_.begin());
    return next;
  }
  return responder_(call);
}

std::string FakeTTS::baseURL() const {
  return "http://127.0.0.1:" + std::to_string(server_.port());
}

void FakeTTS::setResponder(std::function<TTSReply(const TTSCall&)> responder) {
  const std::lock_guard lock(mutex_);
  responder_ = std::move(responder);
}

void FakeTTS::script(std::vector<TTSReply> replies) {
  const std::lock_guard lock(mutex_);
  // Replaces what was left of an earlier script rather than adding to it.
  script_ = std::move(replies);
}

std::vector<TTSCall> FakeTTS::calls() const {
  std::vector<TTSCall> calls;
  // Malformed requests are listed too, with their problem filled in.
  for (const Received& request : server_.requests()) calls.push_back(callOf(request));
  return calls;
}

bool FakeTTS::waitForStall(int timeoutMs) const {
  return server_.waitForStall(std::chrono::milliseconds(timeoutMs));
}

void FakeTTS::injectFaults(FaultMix mix) { server_.injectFaults(mix); }

std::map<std::string, int> FakeTTS::faultsSent() const { return server_.faultsSent(); }

void FakeTTS::limitInFlight(int most, std::chrono::milliseconds latency) {
  server_.limitInFlight(most, latency);
}

int FakeTTS::peakInFlight() const { return server_.peakInFlight(); }

}  // namespace kit::testing
