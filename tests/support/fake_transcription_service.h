// Test support: a fake of the transcription service on 127.0.0.1 that
// records every request exactly as it came (header values untrimmed, the
// body raw) and answers as the test says; and a reader of the multipart
// bodies it receives. A plain socket server, since a library server would
// take the multipart body apart before the test could see its bytes.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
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
  }

  std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(port) + "/v1"; }
  std::vector<Received> received() {
    const std::lock_guard lock(mutex);
    return requests;
  }

 private:
  void serve() {
    for (;;) {
      const int fd = ::accept(listener, nullptr, nullptr);
      if (fd < 0) return;
      handle(fd);
      ::close(fd);
    }
  }

  static std::string reason(int status) {
    static const std::map<int, std::string> reasons = {{200, "OK"},
                                                       {201, "Created"},
                                                       {400, "Bad Request"},
                                                       {401, "Unauthorized"},
                                                       {404, "Not Found"},
                                                       {429, "Too Many Requests"},
                                                       {500, "Internal Server Error"}};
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
    }
    const Reply reply = answer(got, index);
    std::string response = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) +
                           "\r\nContent-Length: " + std::to_string(reply.body.size()) +
                           "\r\nConnection: close\r\n\r\n" + reply.body;
    for (size_t at = 0; at < response.size();) {
      const ssize_t n = ::write(fd, response.data() + at, response.size() - at);
      if (n <= 0) return;
      at += static_cast<size_t>(n);
    }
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
