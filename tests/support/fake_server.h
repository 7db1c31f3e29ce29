// The core of the fake services on 127.0.0.1: a plain socket server that
// records every request exactly as it came (header values untrimmed, the
// body raw, which a library server would have taken apart), answers each
// with what the fake makes of it, and on request refuses past a limit of
// requests in flight or fails answers by a seeded mix of passing faults.
// Each connection is served on its own thread, as a real service serves
// many, and carries one request.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kit::testing {

struct Received {
  std::string method;
  std::string path;  // the request target as sent, query included
  std::vector<std::pair<std::string, std::string>> headers;  // as sent, in order
  std::string body;

  // The value of the first header of that name (any case), or "<none>".
  std::string header(const std::string& name) const;
};

// An answer as the server writes it, with Content-Length and
// "Connection: close".
struct Answer {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // When not negative, the head declares the whole body but only this many
  // bytes of it follow; the connection then stays silent until the server
  // stops.
  int64_t stallAfter = -1;
};

// A seeded random mix of passing faults: each answer fails with the given
// probability as one of the fake's kinds of fault; one request fails at
// most maxInARow times in a row, so a client that retries enough always
// gets through. Which answer fails depends on the seed and the request,
// not on the order of arrival.
struct FaultMix {
  unsigned seed = 1;
  double rate = 0.4;
  int maxInARow = 3;
  // How long a stalled answer sends nothing before the connection closes.
  std::chrono::milliseconds stall{65000};
};

// How a fault goes out on the wire.
enum class FaultForm {
  Status,           // the busy answer with the status of the fault's name (429, 500, 503)
  Reset,            // the connection reset without an answer
  HeadOnly,         // the answer's head, declaring the whole body, then the close
  HalfBody,         // the head and half the body, then the close
  Silence,          // nothing for the mix's stall, then the close
  HeadThenSilence,  // the head, then nothing for the mix's stall, then the close
};

struct FaultKind {
  std::string name;  // as faultsSent counts it; "429 Retry-After" adds that header
  FaultForm form;
};

class FakeServer {
 public:
  struct Setup {
    // Answers the request, the index-th the server received.
    std::function<Answer(const Received&, size_t index)> answer;
    // The answer a fault that sends a head starts; empty: answer.
    std::function<Answer(const Received&, size_t index)> faultAnswer;
    // What makes requests the same for the fault mix; nullopt: never fault
    // this one.
    std::function<std::optional<std::string>(const Received&)> faultKey;
    std::vector<FaultKind> faultKinds;
    Answer busy;          // the answer of a Status fault (its status replaced)
    Answer overTheLimit;  // the answer to a request past the in-flight limit
  };

  explicit FakeServer(Setup setup);
  ~FakeServer();
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  int port() const { return port_; }
  std::vector<Received> requests() const;

  // From now on, answers fail as the mix says; nullopt ends the faults.
  void injectFaults(std::optional<FaultMix> mix);
  std::optional<FaultMix> faults() const;
  // The faults sent so far, by kind name; "429 in flight" counts the
  // refusals past the limit.
  std::map<std::string, int> faultsSent() const;

  // As the real services do: every answer takes latency, and a request that
  // finds `most` others in flight (0: no limit) is refused at once.
  void limitInFlight(int most, std::chrono::milliseconds latency);
  // The most requests that were in flight at once.
  int peakInFlight() const;

  // Waits until an answer with stallAfter has sent its first bytes (or the
  // timeout passes); true when one has.
  bool waitForStall(std::chrono::milliseconds timeout) const;

 private:
  struct Connection {
    int fd;
    std::thread thread;
    bool done = false;
  };

  void acceptLoop();
  void serve(int fd);
  std::optional<Received> readRequest(int fd) const;
  bool enter();
  std::optional<FaultKind> pickFault(const Received& request);
  void sendFault(int fd, const FaultKind& fault, const Received& request, size_t index);
  void send(int fd, const Answer& answer);
  // Waits for up to `most`, cut short when the server stops.
  void idle(std::optional<std::chrono::milliseconds> most);

  Setup setup_;
  int listener_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::list<Connection> connections_;
  bool stopping_ = false;
  bool stalled_ = false;
  std::vector<Received> requests_;
  std::optional<FaultMix> faults_;
  std::map<std::string, int> faultsInARow_;  // by fault key
  std::map<std::string, int> faultsSent_;
  int mostInFlight_ = 0;
  std::chrono::milliseconds latency_{0};
  int inFlight_ = 0;
  int peakInFlight_ = 0;
};

}  // namespace kit::testing
