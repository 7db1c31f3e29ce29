#include "internal/base/net/redact.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(RedactSecrets, ReplacesEveryOccurrenceOfEachSecret) {
  const struct {
    std::string text;
    std::initializer_list<std::string_view> secrets;
    std::string want;
  } cases[] = {
      {"key k-123 echoed: k-123", {"k-123"}, "key [redacted] echoed: [redacted]"},
      {"abcd", {"abcd"}, "[redacted]"},
      {"token abcdef and secret wxyz",
       {"wxyz", "abcdef"},
       "token [redacted] and secret [redacted]"},
      // A secret inside a longer one leaves nothing of the longer behind.
      {"long: abcdef", {"abc", "abcdef"}, "long: [redacted]"},
      // A secret does not match inside a mark already put in.
      {"abcd dact", {"abcd", "dact"}, "[redacted] [redacted]"},
      {"nothing secret here", {"", "absent"}, "nothing secret here"},
      // Too short to tell from ordinary words.
      {"make the key", {"k", "key"}, "make the key"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(redactSecrets(c.text, c.secrets), c.want) << c.text;
  }
}

TEST(RedactCutSecrets, AlsoRedactsTheStartOfASecretThatEndsTheText) {
  const struct {
    std::string text;
    std::string want;
  } cases[] = {
      {"echo sk-live-1234 and sk-li", "echo [redacted] and [redacted]"},
      {"cut at sk-live-12", "cut at [redacted]"},
      {"ends in sk-l", "ends in [redacted]"},
      // Too short a start to tell from ordinary letters.
      {"ends in sk-", "ends in sk-"},
      {"nothing here", "nothing here"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(redactCutSecrets(c.text, {"sk-live-1234"}), c.want) << c.text;
  }
}

}  // namespace
}  // namespace base
