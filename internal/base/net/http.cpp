#include "internal/base/net/http.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>

#include "internal/base/core/text.h"
#include "internal/base/net/redact.h"
#include "internal/base/platform/environment.h"

namespace base {
namespace {

bool isTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view s) { return !s.empty() && std::ranges::all_of(s, isTokenChar); }

void initCurlOnce() {
  static const CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)rc;
}

struct CurlHandleDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct CurlListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct CurlUrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// What the callbacks share during one exchange.
struct Exchange {
  const HttpRequest& request;
  HttpResponse response;
  std::uint64_t bodySent = 0;
  std::optional<Error> callbackError;  // why a callback stopped the transfer
  bool headersDone = false;            // the final response's header block has ended
  // When a byte last went either way, and the counts then.
  std::chrono::steady_clock::time_point lastProgress = std::chrono::steady_clock::now();
  curl_off_t lastReceived = 0;
  curl_off_t lastSent = 0;
  Duration noProgress{};  // the most time allowed without a byte either way
  bool stalled = false;   // stopped for going that long
  // When the header block of an answer that is not 2xx ended.
  std::chrono::steady_clock::time_point errorBodyStart;
};

bool isSuccess(int status) { return status >= 200 && status < 300; }

Error tooLong(const HttpRequest& request) {
  return Error{fmt::format("response body exceeds {} bytes", request.maxBodySize)};
}

// The user information of a URL with its "@" ("user:password@"): what
// precedes the last "@" of the authority. Empty when there is none.
std::string_view userInfo(std::string_view url) {
  const size_t scheme = url.find("://");
  const size_t start = scheme == std::string_view::npos ? 0 : scheme + 3;
  const size_t end = std::min(url.find_first_of("/?#", start), url.size());
  const size_t at = url.substr(start, end - start).rfind('@');
  return at == std::string_view::npos ? std::string_view() : url.substr(start, at + 1);
}

bool hasBody(const HttpRequest& request) {
  return request.method != "GET" && request.method != "HEAD";
}

std::uint64_t bodySize(const HttpRequest& request) {
  return request.bodyFile != nullptr ? request.bodyLength : request.body.size();
}

size_t readBody(char* buffer, size_t size, size_t count, void* userdata) {
  auto& ex = *static_cast<Exchange*>(userdata);
  const HttpRequest& req = ex.request;
  const std::uint64_t left = bodySize(req) - ex.bodySent;
  const size_t want = static_cast<size_t>(std::min<std::uint64_t>(size * count, left));
  if (want == 0) return 0;
  if (req.bodyFile == nullptr) {
    std::copy_n(req.body.data() + ex.bodySent, want, buffer);
    ex.bodySent += want;
    return want;
  }
  const auto got = req.bodyFile->read(buffer, want, "request body");
  if (!got) {
    ex.callbackError = got.error();
    return CURL_READFUNC_ABORT;
  }
  const size_t n = *got;
  if (n == 0) {
    ex.callbackError =
        Error{fmt::format("request body ended after {} of {} bytes", ex.bodySent, req.bodyLength)};
    return CURL_READFUNC_ABORT;
  }
  ex.bodySent += n;
  return n;
}

// Called once per header line of every response, interim ones (100
// Continue, a proxy's CONNECT answer) included: a status line starts over.
size_t readHeader(char* buffer, size_t size, size_t count, void* userdata) {
  auto& ex = *static_cast<Exchange*>(userdata);
  const std::string_view line(buffer, size * count);
  HttpResponse& resp = ex.response;
  if (line.starts_with("HTTP/")) {
    resp.headers.clear();
    resp.reason.clear();
    // "HTTP/1.1 404 Not Found": the version, the code, the optional phrase.
    std::string_view rest = line.substr(std::min(line.find(' '), line.size()));
    rest = trimBlanks(rest);
    const std::string_view code = rest.substr(0, rest.find(' '));
    resp.status = 0;
    for (const char c : code) resp.status = c >= '0' && c <= '9' ? resp.status * 10 + (c - '0') : 0;
    if (code.size() < rest.size()) resp.reason = trimBlanks(rest.substr(code.size()));
    return line.size();
  }
  const std::string_view trimmed = trimBlanks(line);
  if (trimmed.empty()) {
    ex.headersDone = resp.status >= 200;
    ex.errorBodyStart = std::chrono::steady_clock::now();
    // A body declared longer than allowed is refused before it is read.
    if (ex.headersDone && isSuccess(resp.status) && ex.request.method != "HEAD") {
      const auto length = findHeader(resp, "Content-Length");
      if (length &&
          std::strtoull(std::string(*length).c_str(), nullptr, 10) > ex.request.maxBodySize) {
        ex.callbackError = tooLong(ex.request);
        return 0;
      }
    }
    return line.size();
  }
  if ((line.front() == ' ' || line.front() == '\t') && !resp.headers.empty()) {
    resp.headers.back().value += ' ';  // an obsolete folded continuation
    resp.headers.back().value += trimmed;
    return line.size();
  }
  const size_t colon = trimmed.find(':');
  if (colon == std::string_view::npos) return line.size();
  resp.headers.push_back({std::string(trimBlanks(trimmed.substr(0, colon))),
                          std::string(trimBlanks(trimmed.substr(colon + 1)))});
  return line.size();
}

// Whether the body of an answer that is not 2xx has been read long enough:
// an endless one would hold the program for ever.
bool errorBodyReadEnough(Exchange& ex) {
  HttpResponse& resp = ex.response;
  if (!ex.headersDone || isSuccess(resp.status)) return false;
  resp.bodyStopped =
      resp.bodySize > kMaxErrorBodyRead ||
      std::chrono::steady_clock::now() - ex.errorBodyStart > ex.request.errorBodyTimeLimit;
  return resp.bodyStopped;
}

size_t writeBody(char* data, size_t size, size_t count, void* userdata) {
  auto& ex = *static_cast<Exchange*>(userdata);
  const size_t n = size * count;
  HttpResponse& resp = ex.response;
  resp.bodySize += n;
  if (!isSuccess(resp.status)) {
    resp.body.append(
        data, std::min(n, kMaxErrorBodyKept - std::min(resp.body.size(), kMaxErrorBodyKept)));
    return errorBodyReadEnough(ex) ? 0 : n;
  }
  if (resp.bodySize > ex.request.maxBodySize) {
    ex.callbackError = tooLong(ex.request);
    return 0;
  }
  if (ex.request.responseFile != nullptr) {
    if (auto written = ex.request.responseFile->write({data, n}, "response body"); !written) {
      ex.callbackError = written.error();
      return 0;
    }
    return n;
  }
  resp.body.append(data, n);
  return n;
}

// Stops an exchange that has sent and received nothing for its limit: curl
// calls this about once a second even when nothing moves.
int checkProgress(void* userdata, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
  auto& ex = *static_cast<Exchange*>(userdata);
  if (errorBodyReadEnough(ex)) return 1;
  const auto now = std::chrono::steady_clock::now();
  if (received != ex.lastReceived || sent != ex.lastSent) {
    ex.lastReceived = received;
    ex.lastSent = sent;
    ex.lastProgress = now;
    return 0;
  }
  if (now - ex.lastProgress < ex.noProgress) return 0;
  ex.stalled = true;
  return 1;
}

// A header line for curl: "Name;" sends an empty value ("Name:" would
// remove the header instead).
std::string headerLine(const HttpHeader& h) {
  return h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
}

bool hasHeader(const HttpRequest& request, std::string_view name) {
  return std::ranges::any_of(request.headers,
                             [&](const HttpHeader& h) { return equalsIgnoringCase(h.name, name); });
}

// What curl reports when the peer or the network failed the exchange, as
// against a request it refused or a stop by one of our callbacks.
bool isTransient(CURLcode rc) {
  switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return true;
    default:
      return false;
  }
}

}  // namespace

Duration noProgressLimit() {
  const std::string test = environmentValue("KIT_TEST_NO_PROGRESS_SECONDS");
  const long seconds = test.empty() ? 0 : std::strtol(test.c_str(), nullptr, 10);
  return std::chrono::seconds(seconds > 0 ? seconds : 60);
}

std::string shownBody(const HttpResponse& response,
                      std::initializer_list<std::string_view> secrets) {
  if (response.bodySize <= response.body.size() && !response.bodyStopped) {
    return redactSecrets(response.body, secrets);
  }
  return fmt::format("{}... [shortened; {} bytes {}]", redactCutSecrets(response.body, secrets),
                     response.bodySize, response.bodyStopped ? "read" : "in all");
}

std::string urlForDisplay(std::string_view url) {
  const std::string_view info = userInfo(url);
  if (info.empty()) return std::string(url);
  const size_t start = static_cast<size_t>(info.data() - url.data());
  return std::string(url.substr(0, start)) + std::string(url.substr(start + info.size()));
}

std::optional<std::string_view> findHeader(const HttpResponse& response, std::string_view name) {
  for (const HttpHeader& h : response.headers) {
    if (equalsIgnoringCase(h.name, name)) return h.value;
  }
  return std::nullopt;
}

Result<void> checkHttpRequest(const HttpRequest& request) {
  if (!isToken(request.method)) return fail("invalid method " + quote(request.method));
  initCurlOnce();
  std::unique_ptr<CURLU, CurlUrlDeleter> url(curl_url());
  if (!url) return fail("out of memory");
  const CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, request.url.c_str(), 0);
  if (rc != CURLUE_OK) {
    return fail(
        fmt::format("parse {}: {}", quote(urlForDisplay(request.url)), curl_url_strerror(rc)));
  }
  char* scheme = nullptr;
  if (curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK) {
    const std::string s(scheme);
    curl_free(scheme);
    if (s != "http" && s != "https") return fail("unsupported protocol scheme " + quote(s));
  }
  for (const HttpHeader& h : request.headers) {
    if (!isToken(h.name)) return fail("invalid header field name " + quote(h.name));
    if (h.value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
      return fail("invalid header field value for " + quote(h.name));
    }
  }
  return {};
}

Result<HttpResponse> sendHttpRequest(const HttpRequest& request) {
  auto exchanged = exchangeHttpRequest(request);
  if (!exchanged) return std::unexpected(std::move(exchanged.error().error));
  return std::move(*exchanged);
}

std::expected<HttpResponse, HttpFailure> exchangeHttpRequest(const HttpRequest& request) {
  auto failure = [&](std::string reason, bool transient = false) {
    std::string_view info = userInfo(request.url);
    if (!info.empty()) info.remove_suffix(1);
    return std::unexpected(HttpFailure{
        Error{fmt::format("{} {}: {}", request.method, quote(urlForDisplay(request.url)),
                          redactSecrets(std::move(reason), {info}))},
        transient});
  };
  if (auto ok = checkHttpRequest(request); !ok) return failure(ok.error().message);

  std::unique_ptr<CURL, CurlHandleDeleter> handle(curl_easy_init());
  if (!handle) return failure("cannot create a curl handle");
  CURL* h = handle.get();

  curl_slist* rawList = nullptr;
  auto addHeader = [&](const std::string& line) {
    if (curl_slist* next = curl_slist_append(rawList, line.c_str())) rawList = next;
  };
  for (const HttpHeader& header : request.headers) addHeader(headerLine(header));
  // curl would announce form data and wait for "100 Continue" on larger bodies.
  if (!hasHeader(request, "Content-Type")) addHeader("Content-Type:");
  if (!hasHeader(request, "Expect")) addHeader("Expect:");
  const std::unique_ptr<curl_slist, CurlListDeleter> headerList(rawList);

  Exchange ex{request, {}, 0, std::nullopt, false};
  ex.noProgress = noProgressLimit();
  char errorText[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, readHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &ex);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &ex);
  if (request.method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (hasBody(request)) {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bodySize(request)));
    curl_easy_setopt(h, CURLOPT_READFUNCTION, readBody);
    curl_easy_setopt(h, CURLOPT_READDATA, &ex);
    if (request.method != "POST")
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  // A peer that stops answering (or reading) fails the exchange, however
  // long a moving transfer takes; so does one that never lets us connect.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, checkProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &ex);
  const auto connectLimit = std::chrono::duration_cast<std::chrono::milliseconds>(ex.noProgress);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectLimit.count()));
  if (request.timeLimit) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*request.timeLimit);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, std::max<long>(1, static_cast<long>(ms.count())));
  }
  // A peer that trickles a byte now and then is held to a rate as well,
  // over a window longer than a stall's, so that a stall is told as one.
  if (request.minimumRate > 0) {
    const auto window = std::chrono::duration_cast<std::chrono::seconds>(2 * ex.noProgress);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT,
                     static_cast<long>(std::min<std::uint64_t>(request.minimumRate, LONG_MAX)));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                     std::max<long>(1, static_cast<long>(window.count())));
  }

  const CURLcode rc = curl_easy_perform(h);
  if (rc == CURLE_OK || ex.response.bodyStopped) return std::move(ex.response);
  const bool transient = ex.stalled || (!ex.callbackError && isTransient(rc));
  if (ex.stalled) {
    ex.callbackError = Error{"nothing sent or received for " + durationText(ex.noProgress)};
  }
  auto error = failure(ex.callbackError       ? ex.callbackError->message
                       : errorText[0] != '\0' ? std::string(errorText)
                                              : std::string(curl_easy_strerror(rc)),
                       transient);
  if (!request.keepPartialResponse || !ex.headersDone) return error;
  ex.response.bodyError = error.error().error;
  ex.response.bodyCut = transient;
  return std::move(ex.response);
}

}  // namespace base
