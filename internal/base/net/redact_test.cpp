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

}  // namespace
}  // namespace base
