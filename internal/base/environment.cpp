/*
 * Judges from a variable's name alone whether its value is secret, matching an upper-cased copy
 * first against full names and then against suffixes.
 */
#include "internal/base/environment.h"

#include <cctype>

namespace base {

bool holdsSecret(std::string_view name) {
  static constexpr std::string_view kNames[] = {"OPENAI_API_KEY", "ELEVENLABS_API_KEY",
                                                "AWS_SECRET_ACCESS_KEY", "AWS_SESSION_TOKEN"};
  static constexpr std::string_view kSuffixes[] = {"_API_KEY", "_TOKEN", "_SECRET", "_PASSWORD"};
  std::string upper(name);
  // toupper is undefined for most negative values, so each byte is made unsigned first.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (std::string_view secret : kNames) {
    if (upper == secret) return true;
  }
  for (std::string_view suffix : kSuffixes) {
    if (upper.ends_with(suffix)) return true;
  }
  return false;
}

}  // namespace base
