/*
 * Checks three parts of the network layer: how a failed attempt is classified, delayed and
 * repeated, how the number of requests in flight adapts to overload, and how parallel jobs still
 * deliver ordered output. The retry tests build up from single statuses and Retry-After values to
 * the loop that uses them. Time is passed in or set to zero where a result must be exact; the
 * jitter test draws real random waits, so it checks bounds.
 */
#include "internal/base/net/retry.h"

#include <gtest/gtest.h>

#include <sstream>

#include "internal/base/core/ordered_jobs.h"
#include "internal/base/net/in_flight_limit.h"

namespace base {
namespace {

using namespace std::chrono_literals;

TEST(Retry, OnlyPassingStatusesAreRetried) {
  for (int status = 100; status < 600; status++) {
    const bool passing = status == 408 || status == 429 || status == 500 || status == 502 ||
                         status == 503 || status == 504;
    EXPECT_EQ(isRetryableStatus(status), passing) << status;
  }
}

TEST(Retry, RetryAfterIsSecondsOrAnHttpDate) {
  // The clock is an argument, so the date cases can be worked out by hand: 08:50:07 less 08:49:37
  // is 30s. Accepted values come out between 0s and 24h, and malformed ones give no wait.
  const auto now = std::chrono::system_clock::from_time_t(784111777);  // Sun, 06 Nov 1994 08:49:37
  const struct {
    const char* value;
    std::optional<Duration> wait;
  } cases[] = {
      {"0", 0s},
      {" 120 ", 120s},
      {"Sun, 06 Nov 1994 08:50:07 GMT", 30s},
      {"Sun, 06 Nov 1994 08:49:07 GMT", 0s},  // already past
      {"99999999999", 24h},
      {"Mon, 07 Nov 1994 08:49:37 GMT", 24h},
      {"Fri, 31 Dec 9999 23:59:59 GMT", 24h},  // past what nanoseconds can count
      {"-5", std::nullopt},
      {"soon", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(parseRetryAfter(c.value, now), c.wait);
  }
}

TEST(Retry, BackoffIsFullJitterUnderADoublingCeilingAndRetryAfterIsCapped) {
  const RetryPolicy policy;
  // Indexed by next - 2, as the first wait comes before attempt 2. Attempt 5 has 500ms doubled
  // three times, 4s; attempt 8 would reach 32s and is held at 20s.
  const Duration ceilings[] = {500ms, 1s, 2s, 4s, 8s, 16s, 20s, 20s};
  for (int next = 2; next < 10; next++) {
    Duration most{0};
    for (int i = 0; i < 200; i++) {
      const Duration d = retryDelay(policy, next, AttemptFailure{});
      ASSERT_GE(d, Duration{0});
      ASSERT_LE(d, ceilings[next - 2]) << next;
      most = std::max(most, d);
    }
    // With 200 even draws, all landing in the lower half is practically impossible, so a failure
    // here means that the range has shrunk.
    EXPECT_GT(most, ceilings[next - 2] / 2) << "the waits spread over the whole range";
  }
  // The server's 7s replaces the drawn wait even though it is above the 500ms ceiling of attempt
  // 2; its own limit is 60s.
  EXPECT_EQ(retryDelay(policy, 2, AttemptFailure{.retryAfter = 7s}), 7s);
  EXPECT_EQ(retryDelay(policy, 2, AttemptFailure{.retryAfter = 10min}), 60s);
}

TEST(Retry, RetriesPassingFailuresUpToTheAttemptsAndStopsAtAFinalOne) {
  std::vector<std::string> notices;
  // A zero base makes each wait zero, so the test never sleeps and the notices have a fixed text.
  const Retrying retrying{{.attempts = 3, .backoffBase = 0s},
                          [&](const std::string& line) { notices.push_back(line); }};
  int calls = 0;
  auto passing = [&]() -> AttemptResult<int> {
    calls++;
    return std::unexpected(AttemptFailure{Error{"busy\nsecond line"}, true});
  };
  EXPECT_EQ(withRetries<int>(retrying, "Segment 4", passing).error().message, "busy\nsecond line");
  EXPECT_EQ(calls, 3);
  // A notice announces a coming attempt, so three calls give two. It shows only the first line of
  // the message, while the returned error keeps both.
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0], "Segment 4: busy...; trying again in 0s (attempt 2 of 3)");
  EXPECT_EQ(notices[1], "Segment 4: busy...; trying again in 0s (attempt 3 of 3)");

  calls = 0;
  auto refused = [&]() -> AttemptResult<int> {
    calls++;
    return finalFailure(Error{"no"});
  };
  EXPECT_FALSE(withRetries<int>(retrying, "x", refused));
  // A final failure ends the loop at once, though the policy would allow three attempts.
  EXPECT_EQ(calls, 1);

  calls = 0;
  auto thirdTime = [&]() -> AttemptResult<int> {
    if (++calls < 3) return std::unexpected(AttemptFailure{Error{"reset"}, true});
    return 42;
  };
  EXPECT_EQ(withRetries<int>(retrying, "x", thirdTime), 42);
}

TEST(InFlightLimit, HalvesOnOverloadDownToOneAndGrowsBackWithSuccesses) {
  InFlightLimit limit(8);
  auto once = [&](InFlightLimit::Outcome outcome) {
    limit.acquire();
    limit.release(outcome);
  };
  once(InFlightLimit::Outcome::Overloaded);
  EXPECT_EQ(limit.allowed(), 4);
  // The limit goes 4, 2, 1 and then stays at 1, since at zero no request could ever run again.
  for (int i = 0; i < 5; i++) once(InFlightLimit::Outcome::Overloaded);
  EXPECT_EQ(limit.allowed(), 1);
  once(InFlightLimit::Outcome::Other);
  EXPECT_EQ(limit.allowed(), 1);
  once(InFlightLimit::Outcome::Success);  // one success at one place
  // Growth slows as the limit rises: one success lifts 1 to 2, but it takes two more to reach 3.
  EXPECT_EQ(limit.allowed(), 2);
  once(InFlightLimit::Outcome::Success);
  EXPECT_EQ(limit.allowed(), 2);
  once(InFlightLimit::Outcome::Success);
  EXPECT_EQ(limit.allowed(), 3);
  for (int i = 0; i < 100; i++) once(InFlightLimit::Outcome::Success);
  EXPECT_EQ(limit.allowed(), 8);
}

TEST(OrderedJobs, OutputInOrderAndTheFirstFailureInOrder) {
  // One worker runs the items in turn and four overlap them; both must give the same output and
  // error.
  for (const int jobs : {1, 4}) {
    SCOPED_TRACE(jobs);
    std::ostringstream out;
    std::vector<std::atomic<bool>> started(40);
    const auto result = runOrdered(
        40, jobs,
        [&](size_t i, std::ostream& lines) -> Result<void> {
          started[i] = true;
          // Later items finish first.
          std::this_thread::sleep_for(std::chrono::milliseconds((40 - i) % 7));
          lines << "item " << i << '\n';
          // Item 12 sleeps 0ms and item 9 sleeps 3ms, so with four workers 12 can fail first; the
          // error must still be that of item 9. The line written before the failure is part of the
          // expected output.
          if (i == 9 || i == 12) return fail("item " + std::to_string(i) + " failed");
          return {};
        },
        out);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "item 9 failed");
    std::string want;
    for (int i = 0; i <= 9; i++) want += "item " + std::to_string(i) + "\n";
    EXPECT_EQ(out.str(), want);
    // Nothing far past the failure was started.
    for (size_t i = 9 + static_cast<size_t>(jobs) + 1; i < 40; i++) EXPECT_FALSE(started[i]) << i;
  }
}

}  // namespace
}  // namespace base
