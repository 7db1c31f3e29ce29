// The one retry policy of the kit's service clients (speech, transcription,
// S3): a request that failed in passing (a transport failure, 408, 429, 500,
// 502, 503, 504) is sent again after an exponential backoff with full
// jitter, or after the wait the service asked for with Retry-After; any
// other failure, a refused key among them, ends at once.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "internal/base/core/duration.h"
#include "internal/base/core/error.h"
#include "internal/base/net/http.h"

namespace base {

struct RetryPolicy {
  int attempts = 5;  // in all, the first one included; 1 means no retry
  Duration backoffBase = std::chrono::milliseconds(500);
  Duration backoffCap = std::chrono::seconds(20);
  Duration retryAfterCap = std::chrono::seconds(60);
};

// Why one attempt failed, as the retry loop needs to know it.
struct AttemptFailure {
  Error error;
  bool retryable = false;
  std::optional<Duration> retryAfter;  // the wait the service asked for
  bool overloaded = false;             // 429: too many requests at once
};

template <typename T>
using AttemptResult = std::expected<T, AttemptFailure>;

// A failure that sending again cannot mend (a refused request, a local
// file that cannot be written).
inline std::unexpected<AttemptFailure> finalFailure(Error error) {
  return std::unexpected(AttemptFailure{std::move(error)});
}

// An exchange that got no whole answer: retryable when the transport failed.
std::unexpected<AttemptFailure> transportFailure(Error error, const HttpFailure& failure);

// An answer with an unwanted status, described by error: retryable for
// 408, 429, 500, 502, 503 and 504, with the response's Retry-After.
std::unexpected<AttemptFailure> statusFailure(Error error, const HttpResponse& response);

bool isRetryableStatus(int status);

// A Retry-After value: seconds, or an HTTP date (the wait until then);
// nothing when it is neither. A date in the past waits 0.
std::optional<Duration> parseRetryAfter(std::string_view value,
                                        std::chrono::system_clock::time_point now);

// The wait before attempt `next` (2 for the first retry): Retry-After up to
// its cap when the service sent one, else a random wait between 0 and
// min(cap, base * 2^(next - 2)).
Duration retryDelay(const RetryPolicy& policy, int next, const AttemptFailure& failure);

// The notice of a retry, one line without its end: "<subject>: <first line
// of the error>; trying again in 1.2s (attempt 2 of 5)".
std::string retryNotice(std::string_view subject, const Error& error, int next, int attempts,
                        Duration delay);

// Receives each retry's notice (say, to print it on standard error).
using RetryReporter = std::function<void(const std::string& line)>;

// Prints each notice as one line on err, whole even when several threads
// retry at once.
RetryReporter reportLinesTo(std::ostream& err);

// How a client retries: the policy, and who hears of each retry.
struct Retrying {
  RetryPolicy policy;
  RetryReporter report;  // none: retries pass silently
};

// A single attempt, for callers that do not retry.
inline const Retrying& noRetries() {
  static const Retrying once{{.attempts = 1}, {}};
  return once;
}

void sleepFor(Duration d);

// Runs attempt until it succeeds, fails for good, or the attempts are
// spent; the error is the last failure's. subject names the work in notices.
template <typename T>
Result<T> withRetries(const Retrying& retrying, std::string_view subject,
                      const std::function<AttemptResult<T>()>& attempt) {
  for (int n = 1;; n++) {
    AttemptResult<T> result = attempt();
    if (result) return std::move(*result);
    AttemptFailure& failure = result.error();
    if (!failure.retryable || n >= retrying.policy.attempts) {
      return std::unexpected(std::move(failure.error));
    }
    const Duration delay = retryDelay(retrying.policy, n + 1, failure);
    if (retrying.report) {
      retrying.report(retryNotice(subject, failure.error, n + 1, retrying.policy.attempts, delay));
    }
    sleepFor(delay);
  }
}

}  // namespace base
