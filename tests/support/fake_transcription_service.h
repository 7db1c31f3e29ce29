// Test support: a fake of the transcription service on 127.0.0.1 that
// records every request exactly as it came (header values untrimmed, the
// body raw) and answers as the test says; and a reader of the multipart
// bodies it receives. A plain socket server, since a library server would
// take the multipart body apart before the test could see its bytes; each
// connection is served on its own thread, as a real service serves many.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace openai::testing {

struct Received {
  std::string method, path;
  std::vector<std::pair<std::string, std::string>> headers;  // as sent, in order
  std::string body;

  // The value of the first header of that name (any case), or "<none>".
  std::string header(const std::string& name) const {
    const auto lower = [](std::string s) {
      for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return s;
    };
    for (const auto& [n, v] : headers) {
      if (lower(n) == lower(name)) return v;
    }
    return "<none>";
  }
};

struct Reply {
  int status = 200;
  std::string body;
  std::string contentType;  // sent when not empty
};

// A seeded random mix of passing faults: each answer fails with the given
// probability as one of 429 with Retry-After, 429 without, 500, 503, a
// connection reset without an answer, an answer cut half-way, or a stall
// of `stall` before anything is sent. One request body fails at most
// maxInARow times in a row; which answer fails depends on the seed and the
// body, not on the order of arrival.
struct FaultMix {
  unsigned seed = 1;
  double rate = 0.4;
  int maxInARow = 3;
  std::chrono::milliseconds stall{65000};
};

struct FakeService {
  int listener = -1;
  int port = 0;
  std::thread thread;
  std::mutex mutex;
  std::vector<Received> requests;
  std::function<Reply(const Received&, size_t index)> answer = [](const Received&, size_t) {
    return Reply{};
  };
  // Set before the first request: passing faults, and a limit of requests
  // in flight (answered 429 past it) with the time every answer takes.
  std::optional<FaultMix> faults;
  int mostInFlight = 0;  // 0: no limit
  std::chrono::milliseconds latency{0};

  FakeService() {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    ::bind(listener, reinterpret_cast<sockaddr*>(&addr), size);
    ::listen(listener, 16);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &size);
    port = ntohs(addr.sin_port);
    thread = std::thread([this] { serve(); });
  }
  ~FakeService() {
    ::shutdown(listener, SHUT_RDWR);
    ::close(listener);
    thread.join();
    {
      const std::lock_guard lock(mutex);
      stopping = true;
      for (const int fd : open) ::shutdown(fd, SHUT_RDWR);
    }
    stopped.notify_all();
    for (std::thread& t : handlers) t.join();
  }

  // The faults sent so far, by kind ("429 Retry-After", "reset", ...).
  std::map<std::string, int> faultsSent() {
    const std::lock_guard lock(mutex);
    return sent;
  }
  int peakInFlight() {
    const std::lock_guard lock(mutex);
    return peak;
  }

  std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(port) + "/v1"; }
  std::vector<Received> received() {
    const std::lock_guard lock(mutex);
    return requests;
  }

 private:
  std::vector<std::thread> handlers;
  std::vector<int> open;  // connections being served
  std::condition_variable stopped;
  bool stopping = false;
  std::map<std::string, int> faultsInARow;  // by request body
  std::map<std::string, int> sent;
  int inFlight = 0, peak = 0;

  void serve() {
    for (;;) {
      const int fd = ::accept(listener, nullptr, nullptr);
      if (fd < 0) return;
      const std::lock_guard lock(mutex);
      open.push_back(fd);
      handlers.emplace_back([this, fd] {
        handle(fd);
        const std::lock_guard done(mutex);
        std::erase(open, fd);
        ::close(fd);
      });
    }
  }

  // The fault for this body, if the mix picks one; "" for none.
  std::string pickFault(const std::string& body) {
    static const char* const kinds[] = {"429 Retry-After", "429", "500",  "503",
                                        "reset",           "cut", "stall"};
    const std::lock_guard lock(mutex);
    if (!faults) return "";
    int& row = faultsInARow[body];
    std::mt19937 random(faults->seed + static_cast<unsigned>(std::hash<std::string>()(body)) +
                        static_cast<unsigned>(row) * 7919u);
    if (row >= faults->maxInARow ||
        std::uniform_real_distribution<double>(0, 1)(random) >= faults->rate) {
      row = 0;
      return "";
    }
    row++;
    const std::string kind = kinds[random() % std::size(kinds)];
    sent[kind]++;
    return kind;
  }

  static void writeAll(int fd, const std::string& data) {
    for (size_t at = 0; at < data.size();) {
      // A client that gave up has closed its end: no SIGPIPE for that.
      const ssize_t n = ::send(fd, data.data() + at, data.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return;
      at += static_cast<size_t>(n);
    }
  }

  static std::string response(int status, const std::string& body, const std::string& extra = "") {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason(status) +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra +
           "Connection: close\r\n\r\n" + body;
  }

  static std::string reason(int status) {
    static const std::map<int, std::string> reasons = {{200, "OK"},
                                                       {201, "Created"},
                                                       {400, "Bad Request"},
                                                       {401, "Unauthorized"},
                                                       {404, "Not Found"},
                                                       {429, "Too Many Requests"},
                                                       {500, "Internal Server Error"},
                                                       {503, "Service Unavailable"}};
    const auto it = reasons.find(status);
    return it == reasons.end() ? "Status" : it->second;
  }

  void handle(int fd) {
    std::string data;
    char buffer[1 << 16];
    size_t headerEnd;
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) return;
      data.append(buffer, static_cast<size_t>(n));
    }
    Received got;
    size_t lineEnd = data.find("\r\n");
    const std::string requestLine = data.substr(0, lineEnd);
    got.method = requestLine.substr(0, requestLine.find(' '));
    got.path =
        requestLine.substr(got.method.size() + 1, requestLine.rfind(' ') - got.method.size() - 1);
    for (size_t at = lineEnd + 2; at < headerEnd; at = lineEnd + 2) {
      lineEnd = data.find("\r\n", at);
      const std::string line = data.substr(at, lineEnd - at);
      const size_t colon = line.find(':');
      std::string value = line.substr(colon + 1);
      if (!value.empty() && value[0] == ' ') value.erase(0, 1);
      got.headers.emplace_back(line.substr(0, colon), value);
    }
    const std::string length = got.header("Content-Length");
    const size_t want = length == "<none>" ? 0 : std::stoul(length);
    got.body = data.substr(headerEnd + 4);
    while (got.body.size() < want) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      got.body.append(buffer, static_cast<size_t>(n));
    }
    size_t index;
    {
      const std::lock_guard lock(mutex);
      index = requests.size();
      requests.push_back(got);
      if (mostInFlight > 0 && inFlight >= mostInFlight) {
        sent["429 in flight"]++;
        writeAll(fd, response(429, R"({"error":{"message":"Rate limit reached for requests"}})"));
        return;
      }
      peak = std::max(peak, ++inFlight);
    }
    std::this_thread::sleep_for(latency);
    // The body less its random boundary: the same upload, the same fault.
    std::string upload = got.body;
    const std::string type = got.header("Content-Type");
    const std::string boundary = type.substr(std::min(type.find('=') + 1, type.size()));
    for (size_t at; !boundary.empty() && (at = upload.find(boundary)) != std::string::npos;) {
      upload.erase(at, boundary.size());
    }
    const std::string fault = pickFault(upload);
    if (fault.empty()) {
      writeAll(fd, response(answer(got, index)));
    } else if (fault.starts_with("429") || fault == "500" || fault == "503") {
      writeAll(fd, response(std::stoi(fault.substr(0, 3)), R"({"error":{"message":"busy"}})",
                            fault == "429 Retry-After" ? "Retry-After: 1\r\n" : ""));
    } else if (fault == "reset") {
      const linger abort{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    } else if (fault == "cut") {
      const Reply reply = answer(got, index);
      const std::string whole = response(reply);
      writeAll(fd, whole.substr(0, whole.size() - reply.body.size() / 2 - 1));
    } else {  // stall
      std::unique_lock lock(mutex);
      stopped.wait_for(lock, faults->stall, [this] { return stopping; });
    }
    const std::lock_guard lock(mutex);
    inFlight--;
  }

  static std::string response(const Reply& reply) {
    return response(reply.status, reply.body,
                    reply.contentType.empty() ? "" : "Content-Type: " + reply.contentType + "\r\n");
  }
};

struct FormPart {
  std::string headers;  // the part's header lines, each ending in CRLF
  std::string content;
};

// The parts of a multipart body with the given boundary, or nothing when
// its framing is not exact (delimiters, CRLFs, the closing delimiter).
inline std::optional<std::vector<FormPart>> parseMultipart(const std::string& body,
                                                           const std::string& boundary) {
  const std::string delimiter = "--" + boundary;
  if (!body.starts_with(delimiter + "\r\n") || !body.ends_with("\r\n" + delimiter + "--\r\n")) {
    return std::nullopt;
  }
  std::vector<FormPart> parts;
  size_t at = delimiter.size() + 2;
  const size_t end = body.size() - delimiter.size() - 6;
  while (true) {
    const size_t next = std::min(body.find("\r\n" + delimiter + "\r\n", at), end);
    const std::string part = body.substr(at, next - at);
    const size_t blank = part.find("\r\n\r\n");
    if (blank == std::string::npos) return std::nullopt;
    parts.push_back({part.substr(0, blank + 2), part.substr(blank + 4)});
    if (next == end) return parts;
    at = next + delimiter.size() + 4;
  }
}

}  // namespace openai::testing
