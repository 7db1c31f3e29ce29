#include "internal/base/net/redact.h"

#include <algorithm>
#include <vector>

namespace base {

std::string redactSecrets(std::string text, std::initializer_list<std::string_view> secrets) {
  std::vector<std::string_view> ordered;
  for (const std::string_view s : secrets) {
    if (s.size() >= kMinSecretSize && text.find(s) != std::string::npos) ordered.push_back(s);
  }
  if (ordered.empty()) return text;
  std::ranges::sort(ordered, std::ranges::greater{}, &std::string_view::size);
  // One pass, so that a short secret cannot match inside a mark already put in.
  std::string out;
  const std::string_view rest(text);
  for (size_t i = 0; i < rest.size();) {
    const auto found = std::ranges::find_if(
        ordered, [&](std::string_view secret) { return rest.substr(i).starts_with(secret); });
    if (found == ordered.end()) {
      out += rest[i++];
    } else {
      out += "[redacted]";
      i += found->size();
    }
  }
  return out;
}

}  // namespace base
