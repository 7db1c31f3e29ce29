/*
 * Serves HTTP on a loopback port, one thread and one request per connection, and can fail or stall
 * on demand. acceptLoop hands a connection to serve, which reads and records the request, checks
 * the limit, sleeps for the latency and sends a picked fault or the setup's answer. mutex_ guards
 * the records, limits and fault state that these threads share with the test, and it is not held
 * while an answer is made or sent. changed_ wakes idle threads when the server stops, and
 * waitForStall when an answer stalls.
 */
#include "tests/support/fake_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <random>

namespace kit::testing {
namespace {

std::string lowercase(std::string s) {
  // tolower is undefined for negative values, which a plain char above 127 can have, hence the
  // cast.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string reason(int status) {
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

// Content-Length is that of the whole body, even where less of it is sent later. That is how a
// client can tell a cut answer from a complete one.
std::string head(const Answer& answer) {
  std::string text = "HTTP/1.1 " + std::to_string(answer.status) + " " + reason(answer.status) +
                     "\r\nContent-Length: " + std::to_string(answer.body.size()) + "\r\n";
  for (const auto& [name, value] : answer.headers) text += name + ": " + value + "\r\n";
  return text + "Connection: close\r\n\r\n";
}

void writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // A client that gave up has closed its end: no SIGPIPE for that.
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    // send may take a part of the data, so the loop goes on with the rest. On an error the
    // remainder is dropped without a report.
    if (n <= 0) return;
    data.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

std::string Received::header(const std::string& name) const {
  for (const auto& [n, v] : headers) {
    if (lowercase(n) == lowercase(name)) return v;
  }
  return "<none>";
}

FakeServer::FakeServer(Setup setup) : setup_(std::move(setup)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof addr;
  ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), size);
  ::listen(listener_, 64);
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &size);
  // The address was bound with port 0, for which the kernel picks a free port, and getsockname has
  // written that port into addr. The socket already listens here, so a client can connect as soon
  // as the constructor returns.
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

// Shutting the listener down makes the blocked accept4 return, which ends acceptLoop. That thread
// is joined first because it is the one that adds connections. Then stopping_ and the shutdown of
// the sockets release the threads that idle or wait for data.
FakeServer::~FakeServer() {
  ::shutdown(listener_, SHUT_RDWR);
  ::close(listener_);
  acceptor_.join();
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    for (const Connection& c : connections_) ::shutdown(c.fd, SHUT_RDWR);
  }
  changed_.notify_all();
  // Joined without the lock, because each thread takes mutex_ once more before it ends and would
  // otherwise never get there.
  for (Connection& c : connections_) c.thread.join();
}

void FakeServer::acceptLoop() {
  for (;;) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    const std::lock_guard lock(mutex_);
    // The threads of connections already served are joined as new ones
    // come, so that a long benchmark does not gather them.
    std::erase_if(connections_, [](Connection& c) {
      // A thread sets done under mutex_ as its last act, so this join has next to nothing to wait
      // for.
      if (c.done) c.thread.join();
      return c.done;
    });
    // The thread keeps a reference to its element, so connections_ must be a container that leaves
    // elements in place when others are added or erased. The lock held here also keeps the thread
    // from setting done before its handle is stored.
    Connection& connection = connections_.emplace_back(Connection{fd, {}});
    connection.thread = std::thread([this, fd, &connection] {
      serve(fd);
      const std::lock_guard done(mutex_);
      ::close(fd);
      connection.done = true;
    });
  }
}

std::optional<Received> FakeServer::readRequest(int fd) const {
  std::string data;
  char buffer[1 << 16];
  size_t headEnd;
  // A read can end anywhere, so data may already hold the start of the body when the blank line is
  // found. A client that closes before that gives no request.
  while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return std::nullopt;
    data.append(buffer, static_cast<size_t>(n));
  }
  Received got;
  size_t lineEnd = data.find("\r\n");
  const std::string requestLine = data.substr(0, lineEnd);
  got.method = requestLine.substr(0, requestLine.find(' '));
  // The path lies between the first and the last space: in "POST /v1/chat HTTP/1.1" it starts at 5
  // and is 13 - 4 - 1 = 8 characters long.
  got.path =
      requestLine.substr(got.method.size() + 1, requestLine.rfind(' ') - got.method.size() - 1);
  // The last header line ends at headEnd itself, which puts the next start at headEnd + 2 and ends
  // the loop.
  for (size_t at = lineEnd + 2; at < headEnd; at = lineEnd + 2) {
    lineEnd = data.find("\r\n", at);
    const std::string line = data.substr(at, lineEnd - at);
    const size_t colon = line.find(':');
    std::string value = line.substr(colon + 1);
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    got.headers.emplace_back(line.substr(0, colon), value);
  }
  const std::string length = got.header("Content-Length");
  const size_t want = length == "<none>" ? 0 : std::stoul(length);
  got.body = data.substr(headEnd + 4);
  while (got.body.size() < want) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A client that closes early leaves a shorter body, and the request is still served with it.
    if (n <= 0) break;
    got.body.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

void FakeServer::serve(int fd) {
  std::optional<Received> request = readRequest(fd);
  if (!request) return;
  size_t index;
  {
    const std::lock_guard lock(mutex_);
    // Taken under the same lock as the push, so index is the request's place in requests().
    // Refused and faulted requests are recorded too.
    index = requests_.size();
    requests_.push_back(*request);
  }
  // A refused request was not counted in flight, so it leaves without reaching the decrement at
  // the end.
  if (!enter()) {
    send(fd, setup_.overTheLimit);
    return;
  }
  std::chrono::milliseconds latency;
  {
    const std::lock_guard lock(mutex_);
    // Copied so that the sleep below does not hold the lock and other requests can overlap with
    // this one.
    latency = latency_;
  }
  std::this_thread::sleep_for(latency);
  if (const std::optional<FaultKind> fault = pickFault(*request)) {
    sendFault(fd, *fault, *request, index);
  } else {
    // Runs without the lock and possibly on several threads at once, so an answer function that
    // keeps state has to guard it.
    send(fd, setup_.answer(*request, index));
  }
  const std::lock_guard lock(mutex_);
  inFlight_--;
}

bool FakeServer::enter() {
  const std::lock_guard lock(mutex_);
  // A limit of 0 means none. With a limit of 2, a third request arriving while two are served is
  // refused and counted as "429 in flight".
  if (mostInFlight_ > 0 && inFlight_ >= mostInFlight_) {
    faultsSent_["429 in flight"]++;
    return false;
  }
  peakInFlight_ = std::max(peakInFlight_, ++inFlight_);
  return true;
}

std::optional<FaultKind> FakeServer::pickFault(const Received& request) {
  const std::optional<std::string> key = setup_.faultKey(request);
  const std::lock_guard lock(mutex_);
  if (!faults_ || !key) return std::nullopt;
  // The generator is made anew from the seed, the key and the failures in a row. The choice thus
  // does not depend on the order in which threads arrive, and a retry after a failure draws
  // differently.
  int& inARow = faultsInARow_[*key];
  std::mt19937 random(faults_->seed + static_cast<unsigned>(std::hash<std::string>()(*key)) +
                      static_cast<unsigned>(inARow) * 7919u);
  // A draw lies in [0, 1), so a rate of 0 gives no faults and a rate of 1 gives them until
  // maxInARow. With a rate of 1 and maxInARow 2 a request fails twice, is served, and starts again
  // from 0.
  if (inARow >= faults_->maxInARow ||
      std::uniform_real_distribution<double>(0, 1)(random) >= faults_->rate) {
    inARow = 0;
    return std::nullopt;
  }
  inARow++;
  const FaultKind& kind = setup_.faultKinds[random() % setup_.faultKinds.size()];
  faultsSent_[kind.name]++;
  return kind;
}

void FakeServer::sendFault(int fd, const FaultKind& fault, const Received& request, size_t index) {
  std::optional<std::chrono::milliseconds> stall;
  {
    const std::lock_guard lock(mutex_);
    // The faults may have been turned off since this one was picked, and the stall is then zero.
    stall = faults_ ? faults_->stall : std::chrono::milliseconds(0);
  }
  switch (fault.form) {
    case FaultForm::Status: {
      Answer busy = setup_.busy;
      // The kind's name has to begin with the three digits of its status: "429 Retry-After" gives
      // 429.
      busy.status = std::stoi(fault.name.substr(0, 3));
      if (fault.name == "429 Retry-After") busy.headers.emplace_back("Retry-After", "1");
      send(fd, busy);
      return;
    }
    case FaultForm::Reset: {
      // Lingering for 0 seconds makes close send a reset instead of an orderly end. The close
      // itself follows in acceptLoop's thread once serve returns.
      const linger abort{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
      return;
    }
    case FaultForm::Silence:
      idle(stall);
      return;
    case FaultForm::HeadOnly:
    case FaultForm::HalfBody:
    case FaultForm::HeadThenSilence: {
      // The head promises the full length in all three forms. Of a body of 11 bytes HalfBody sends
      // 5 and the others none.
      const Answer answer =
          (setup_.faultAnswer ? setup_.faultAnswer : setup_.answer)(request, index);
      writeAll(fd, head(answer));
      if (fault.form == FaultForm::HalfBody) {
        writeAll(fd, std::string_view(answer.body).substr(0, answer.body.size() / 2));
      }
      if (fault.form == FaultForm::HeadThenSilence) idle(stall);
      return;
    }
  }
}

void FakeServer::send(int fd, const Answer& answer) {
  writeAll(fd, head(answer));
  // A negative stallAfter sends the whole body. Otherwise at most that many bytes go out and the
  // connection stays open until the server stops, even when the body was shorter and has been sent
  // in full.
  if (answer.stallAfter < 0) {
    writeAll(fd, answer.body);
    return;
  }
  writeAll(fd,
           std::string_view(answer.body)
               .substr(0, std::min(static_cast<size_t>(answer.stallAfter), answer.body.size())));
  {
    const std::lock_guard lock(mutex_);
    stalled_ = true;
  }
  changed_.notify_all();
  idle(std::nullopt);
}

// Waiting releases the lock, so other requests go on meanwhile. Without a limit it ends when the
// destructor sets stopping_, and with one at the latest after that time.
void FakeServer::idle(std::optional<std::chrono::milliseconds> most) {
  std::unique_lock lock(mutex_);
  if (most) {
    changed_.wait_for(lock, *most, [this] { return stopping_; });
  } else {
    changed_.wait(lock, [this] { return stopping_; });
  }
}

std::vector<Received> FakeServer::requests() const {
  // The copy is made under the lock, so the caller can read it while further requests come in.
  const std::lock_guard lock(mutex_);
  return requests_;
}

void FakeServer::injectFaults(std::optional<FaultMix> mix) {
  const std::lock_guard lock(mutex_);
  // The failures in a row counted so far for each key are kept when the mix changes.
  faults_ = mix;
}

std::optional<FaultMix> FakeServer::faults() const {
  const std::lock_guard lock(mutex_);
  return faults_;
}

std::map<std::string, int> FakeServer::faultsSent() const {
  const std::lock_guard lock(mutex_);
  return faultsSent_;
}

void FakeServer::limitInFlight(int most, std::chrono::milliseconds latency) {
  const std::lock_guard lock(mutex_);
  mostInFlight_ = most;
  latency_ = latency;
}

int FakeServer::peakInFlight() const {
  const std::lock_guard lock(mutex_);
  return peakInFlight_;
}

bool FakeServer::waitForStall(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // stalled_ stays set after the first stall, so later calls return true at once. False means the
  // time ran out.
  return changed_.wait_for(lock, timeout, [this] { return stalled_; });
}

}  // namespace kit::testing
