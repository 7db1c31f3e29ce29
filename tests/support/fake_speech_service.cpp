#include "tests/support/fake_speech_service.h"

#include <httplib.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>

namespace kit::testing {
namespace {

constexpr const char* kPathPrefix = "/v1/text-to-speech/";

std::string header(const httplib::Request& req, const char* name) {
  return req.has_header(name) ? req.get_header_value(name) : "";
}

std::string checkForm(const httplib::Request& req, const TTSCall& call) {
  if (!req.path.starts_with(kPathPrefix) || call.voiceID.empty() ||
      call.voiceID.find('/') != std::string::npos) {
    return "path is not " + std::string(kPathPrefix) + "<voice id>: " + req.path;
  }
  if (req.params.size() != 1 || !req.has_param("output_format")) {
    return "query must hold output_format alone";
  }
  if (call.contentType != "application/json") return "Content-Type is not application/json";
  if (call.accept != "audio/pcm") return "Accept is not audio/pcm";
  const nlohmann::json body = nlohmann::json::parse(call.body, nullptr, false);
  if (!body.is_object() || !body.contains("text") || !body["text"].is_string()) {
    return "body is not a JSON object with a text";
  }
  const std::string bodyFormat = body.value("output_format", std::string());
  if (bodyFormat != call.outputFormat) return "output_format differs between query and body";
  return "";
}

}  // namespace

std::string pcmTone(size_t samples) {
  std::string out;
  out.reserve(samples * 2);
  for (size_t i = 0; i < samples; i++) {
    const int16_t value = (i / 50) % 2 == 0 ? 8192 : -8192;
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
  }
  return out;
}

FakeTTS::FakeTTS()
    : server_(std::make_unique<httplib::Server>()), responder_([](const TTSCall&) {
        return TTSReply{200, pcmTone(22050), -1};
      }) {
  server_->Post(R"(/v1/text-to-speech/.*)",
                [this](const httplib::Request& req, httplib::Response& res) {
                  TTSCall call;
                  call.voiceID = req.path.substr(std::string_view(kPathPrefix).size());
                  call.outputFormat = req.get_param_value("output_format");
                  call.apiKey = header(req, "xi-api-key");
                  call.contentType = header(req, "Content-Type");
                  call.accept = header(req, "Accept");
                  call.body = req.body;
                  call.problem = checkForm(req, call);
                  {
                    std::lock_guard lock(mutex_);
                    calls_.push_back(call);
                  }
                  if (!enter(res)) return;
                  serve(call, res);
                  std::this_thread::sleep_for(latency_);
                  std::lock_guard lock(mutex_);
                  inFlight_--;
                });
  port_ = server_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() is a no-op until the loop runs, so wait for it.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeTTS::~FakeTTS() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  server_->stop();
  thread_.join();
}

std::string FakeTTS::baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FakeTTS::setResponder(std::function<TTSReply(const TTSCall&)> responder) {
  std::lock_guard lock(mutex_);
  responder_ = std::move(responder);
}

void FakeTTS::script(std::vector<TTSReply> replies) {
  std::lock_guard lock(mutex_);
  script_ = std::move(replies);
}

std::vector<TTSCall> FakeTTS::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

bool FakeTTS::waitForStall(int timeoutMs) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return stalled_; });
}

bool FakeTTS::enter(httplib::Response& res) {
  std::lock_guard lock(mutex_);
  if (mostInFlight_ > 0 && inFlight_ >= mostInFlight_) {
    faultsSent_["429 in flight"]++;
    res.status = 429;
    res.set_content(
        R"({"detail":{"status":"too_many_concurrent_requests","message":"Too many concurrent requests"}})",
        "application/json");
    return false;
  }
  inFlight_++;
  peakInFlight_ = std::max(peakInFlight_, inFlight_);
  return true;
}

void FakeTTS::serve(const TTSCall& call, httplib::Response& res) {
  const std::string fault = call.problem.empty() ? pickFault(call.body) : "";
  if (fault.starts_with("429") || fault == "500" || fault == "503") {
    res.status = std::stoi(fault.substr(0, 3));
    if (fault == "429 Retry-After") res.set_header("Retry-After", "1");
    res.set_content(R"({"detail":{"status":"system_busy","message":"try again"}})",
                    "application/json");
    return;
  }
  const TTSReply reply = !call.problem.empty() ? TTSReply{400, call.problem, -1}
                         : fault.empty()       ? answer(call)
                                               : responder_(call);
  res.status = reply.status;
  const std::string contentType = !reply.contentType.empty() ? reply.contentType
                                  : reply.status == 200      ? "audio/pcm"
                                                             : "application/json";
  if (!fault.empty()) {
    // The body declared whole, then: nothing, half of it, or nothing for the
    // stall's length; and the connection closed.
    const size_t sent = fault == "cut" ? reply.body.size() / 2 : 0;
    const auto stall = fault == "stall" ? faults_->stall : std::chrono::milliseconds(0);
    res.set_content_provider(
        reply.body.size(), contentType,
        [this, body = reply.body, sent, stall](size_t offset, size_t, httplib::DataSink& sink) {
          if (offset == 0 && sent > 0) return sink.write(body.data(), sent);
          std::unique_lock lock(mutex_);
          changed_.wait_for(lock, stall, [this] { return stopping_; });
          return false;
        });
    return;
  }
  if (reply.stallAfter < 0) {
    res.set_content(reply.body, contentType);
    return;
  }
  const size_t sent = std::min(static_cast<size_t>(reply.stallAfter), reply.body.size());
  res.set_content_provider(
      reply.body.size(), contentType,
      [this, body = reply.body, sent](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset == 0 && sent > 0) return sink.write(body.data(), sent);
        std::unique_lock lock(mutex_);
        stalled_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return stopping_; });
        return false;
      });
}

std::string FakeTTS::pickFault(const std::string& body) {
  static const char* const kinds[] = {"429 Retry-After", "429", "500",  "503",
                                      "closed",          "cut", "stall"};
  std::lock_guard lock(mutex_);
  if (!faults_) return "";
  int& inARow = faultsInARow_[body];
  std::mt19937 random(faults_->seed + static_cast<unsigned>(std::hash<std::string>()(body)) +
                      static_cast<unsigned>(inARow) * 7919u);
  if (inARow >= faults_->maxInARow ||
      std::uniform_real_distribution<double>(0, 1)(random) >= faults_->rate) {
    inARow = 0;
    return "";
  }
  inARow++;
  const std::string kind = kinds[random() % std::size(kinds)];
  faultsSent_[kind]++;
  return kind;
}

void FakeTTS::injectFaults(FaultMix mix) {
  std::lock_guard lock(mutex_);
  faults_ = mix;
}

std::map<std::string, int> FakeTTS::faultsSent() const {
  std::lock_guard lock(mutex_);
  return faultsSent_;
}

void FakeTTS::limitInFlight(int most, std::chrono::milliseconds latency) {
  std::lock_guard lock(mutex_);
  mostInFlight_ = most;
  latency_ = latency;
}

int FakeTTS::peakInFlight() const {
  std::lock_guard lock(mutex_);
  return peakInFlight_;
}

TTSReply FakeTTS::answer(const TTSCall& call) {
  std::lock_guard lock(mutex_);
  if (!script_.empty()) {
    TTSReply reply = std::move(script_.front());
    script_.erase(script_.begin());
    return reply;
  }
  return responder_(call);
}

}  // namespace kit::testing
