#include "tests/support/fake_speech_service.h"

#include <httplib.h>

#include <chrono>
#include <nlohmann/json.hpp>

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
  server_->Post(R"(/v1/text-to-speech/.*)", [this](const httplib::Request& req,
                                                   httplib::Response& res) {
    TTSCall call;
    call.voiceID = req.path.substr(std::string_view(kPathPrefix).size());
    call.outputFormat = req.get_param_value("output_format");
    call.apiKey = header(req, "xi-api-key");
    call.contentType = header(req, "Content-Type");
    call.accept = header(req, "Accept");
    call.body = req.body;
    call.problem = checkForm(req, call);
    const TTSReply reply = call.problem.empty() ? answer(call) : TTSReply{400, call.problem, -1};
    {
      std::lock_guard lock(mutex_);
      calls_.push_back(call);
    }
    res.status = reply.status;
    const std::string contentType = !reply.contentType.empty() ? reply.contentType
                                    : reply.status == 200      ? "audio/pcm"
                                                               : "application/json";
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
