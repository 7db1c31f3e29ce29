/*
 * Sorts failed HTTP attempts into those worth repeating and those that are final, and works out
 * the wait and the notice before a repeat. transportFailure and statusFailure fill an
 * AttemptFailure. The withRetries loop reads its retryable flag, gets the wait from retryDelay,
 * reports the line from retryNotice and then calls sleepFor.
 */
#include "internal/base/net/retry.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <ostream>
#include <random>
#include <thread>

#include "internal/base/core/text.h"

namespace base {
namespace {

constexpr size_t kNoticeErrorLength = 300;

// One generator per thread, so concurrent retries need no lock.
std::mt19937_64& randomSource() {
  thread_local std::mt19937_64 source{std::random_device{}()};
  return source;
}

bool allDigits(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool isRetryableStatus(int status) {
  switch (status) {
    case 408:
    case 429:
    case 500:
    case 502:
    case 503:
    case 504:
      return true;
    default:
      return false;
  }
}

std::unexpected<AttemptFailure> transportFailure(Error error, const HttpFailure& failure) {
  return std::unexpected(AttemptFailure{std::move(error), failure.transient});
}

std::unexpected<AttemptFailure> statusFailure(Error error, const HttpResponse& response) {
  AttemptFailure failure{std::move(error), isRetryableStatus(response.status)};
  failure.overloaded = response.status == 429;
  if (const auto value = findHeader(response, "Retry-After")) {
    failure.retryAfter = parseRetryAfter(*value, std::chrono::system_clock::now());
  }
  return std::unexpected(std::move(failure));
}

std::optional<Duration> parseRetryAfter(std::string_view value,
                                        std::chrono::system_clock::time_point now) {
  // Beyond any cap: a day stands for every longer wait.
  constexpr std::chrono::seconds kLongest = std::chrono::hours(24);
  value = trimSpace(value);
  if (allDigits(value)) {
    // Checked by length before converting, since stol throws when the number does not fit a long.
    if (value.size() > 6) return kLongest;
    return std::chrono::seconds(std::stol(std::string(value)));
  }
  const std::string text(value);
  const time_t at = curl_getdate(text.c_str(), nullptr);
  // curl_getdate gives -1 for text it cannot read as a date; retryDelay then uses the random
  // backoff.
  if (at < 0) return std::nullopt;
  // In whole seconds: a date centuries ahead overflows a clock that counts
  // nanoseconds.
  const auto wait = std::chrono::seconds(at) -
                    std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch());
  return std::clamp<std::chrono::seconds>(wait, std::chrono::seconds(0), kLongest);
}

Duration retryDelay(const RetryPolicy& policy, int next, const AttemptFailure& failure) {
  if (failure.retryAfter) return std::min(*failure.retryAfter, policy.retryAfterCap);
  Duration ceiling = policy.backoffBase;
  // With base 500 ms and cap 20 s, next 2 gives 500 ms, 3 gives 1 s, and 8 reaches 32 s, cut to 20
  // s below. Stopping at the cap keeps a high attempt number from overflowing the duration.
  for (int n = 2; n < next && ceiling < policy.backoffCap; n++) ceiling *= 2;
  ceiling = std::min(ceiling, policy.backoffCap);
  std::uniform_int_distribution<Duration::rep> jitter(0, ceiling.count());
  return Duration{jitter(randomSource())};
}

std::string retryNotice(std::string_view subject, const Error& error, int next, int attempts,
                        Duration delay) {
  std::string_view cause = error.message;
  cause = cause.substr(0, cause.find('\n'));
  std::string shown(cause.substr(0, kNoticeErrorLength));
  // Compared with the whole message, so dropped later lines earn the dots too.
  if (shown.size() < error.message.size()) shown += "...";
  // Whole milliseconds: enough for a person, and no nanosecond digits.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(delay);
  return fmt::format("{}: {}; trying again in {} (attempt {} of {})", subject, shown,
                     durationText(ms), next, attempts);
}

RetryReporter reportLinesTo(std::ostream& err) {
  // Shared because std::function copies its target, and all copies must lock the same mutex. err
  // is held by reference and must outlive them.
  auto lock = std::make_shared<std::mutex>();
  return [&err, lock](const std::string& line) {
    const std::lock_guard hold(*lock);
    err << line << '\n' << std::flush;
  };
}

void sleepFor(Duration d) { std::this_thread::sleep_for(d); }

}  // namespace base
