// A small blocking HTTP client over libcurl: one request, one response, no
// retries (see retry.h) and no redirects. An exchange that sends or receives
// no byte for a minute, or moves slower than its minimumRate for two,
// fails, so a stalled or trickling peer never holds a program; one that
// keeps moving has no limit but its own timeLimit. Proxies come from the
// environment as curl reads them (http_proxy, https_proxy, no_proxy).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/base/core/duration.h"
#include "internal/base/core/error.h"
#include "internal/base/platform/file.h"

namespace base {

// The most bytes of a 2xx body accepted unless a request says otherwise.
inline constexpr std::uint64_t kDefaultMaxBodySize = 16 << 20;
// The most bytes of any other body kept; the rest is counted, not kept.
inline constexpr std::size_t kMaxErrorBodyKept = 64 << 10;
// The most bytes of such a body read; the answer is then taken as it is.
inline constexpr std::uint64_t kMaxErrorBodyRead = 1 << 20;
// The slowest an exchange may move unless a request says otherwise, in bytes
// a second either way.
inline constexpr std::uint64_t kDefaultMinimumRate = 1 << 10;
// The longest spent reading the body of an answer that is not 2xx, unless a
// request says otherwise.
inline constexpr Duration kDefaultErrorBodyTimeLimit = std::chrono::seconds(10);

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  // Sent as given, an empty value included. curl adds Host, Content-Length
  // and "Accept: */*" unless given; no Content-Type or Expect of its own.
  std::vector<HttpHeader> headers;
  // The body of any method but GET and HEAD, with its length declared:
  // these bytes, or bodyLength bytes read from bodyFile when that is set.
  std::string body;
  File* bodyFile = nullptr;
  std::uint64_t bodyLength = 0;
  // When set, the body of a 2xx response is written to this file and
  // HttpResponse::body stays empty; other responses' bodies are kept as bytes.
  File* responseFile = nullptr;
  // A 2xx body longer than this, declared or received, in memory or into
  // responseFile, fails the exchange.
  std::uint64_t maxBodySize = kDefaultMaxBodySize;
  // Limit for the whole exchange, from connecting to the body's last byte.
  std::optional<Duration> timeLimit;
  // Fewer bytes a second than this, either way, on average for twice the
  // no-progress limit fails the exchange as transient; 0 for no minimum.
  std::uint64_t minimumRate = kDefaultMinimumRate;
  // The body of an answer that is not 2xx is read for at most this long (and
  // kMaxErrorBodyRead bytes); the answer then has bodyStopped set.
  Duration errorBodyTimeLimit = kDefaultErrorBodyTimeLimit;
  // When set, a failure after the final status line and headers arrived
  // (a cut or timed-out body) yields the response with bodyError set and
  // the bytes received so far, instead of an error.
  bool keepPartialResponse = false;
};

struct HttpResponse {
  int status = 0;
  std::string reason;  // the status line's reason phrase ("Not Found"); empty over HTTP/2
  std::vector<HttpHeader> headers;  // of the final response, in the order received
  // The body as kept in memory: at most kMaxErrorBodyKept bytes of one that
  // is not 2xx; empty when it went to responseFile.
  std::string body;
  std::uint64_t bodySize = 0;      // every byte of the body received
  bool bodyStopped = false;        // an error body no longer read, its end not reached
  std::optional<Error> bodyError;  // only with keepPartialResponse
  bool bodyCut = false;            // bodyError is the transport's, not a refusal here
};

// An exchange without a whole response. transient: the transport failed
// (no connection, a reset, a cut answer, no progress for the limit, the time
// limit), so the same request may succeed later; not for a request that
// cannot be sent or a body refused here (too long, a file that fails).
struct HttpFailure {
  Error error;
  bool transient = false;
};

// How long an exchange may go without sending or receiving a byte. The
// variable KIT_TEST_NO_PROGRESS_SECONDS replaces it, for the tests of
// stalled peers only.
Duration noProgressLimit();

// The body for a message: as kept, and when it was shortened a note of its
// whole size: "<first 65536 bytes>... [shortened; 314572800 bytes in all]",
// or of what was read of one left unread: "[shortened; 1048577 bytes read]".
// The secrets are redacted from it, the start of one that the shortening
// cut in two included.
std::string shownBody(const HttpResponse& response,
                      std::initializer_list<std::string_view> secrets = {});

// The URL without its user information ("user:password@"), for messages.
std::string urlForDisplay(std::string_view url);

// The value of a response header, the name compared without regard to case.
std::optional<std::string_view> findHeader(const HttpResponse& response, std::string_view name);

// Whether the request can be sent at all: a method token, a URL curl can
// parse (no spaces or control characters), header names that are tokens and
// values without line breaks or NUL. Errors name what is wrong (a URL
// without its user information).
Result<void> checkHttpRequest(const HttpRequest& request);

// Sends the request and waits for the whole response. Any status is a
// response; a transport failure is an error naming the method, the URL (shown
// without user information) and curl's reason:
// POST "http://host/x": Operation timed out after ...
Result<HttpResponse> sendHttpRequest(const HttpRequest& request);

// sendHttpRequest, telling a transient failure from a final one.
std::expected<HttpResponse, HttpFailure> exchangeHttpRequest(const HttpRequest& request);

}  // namespace base
