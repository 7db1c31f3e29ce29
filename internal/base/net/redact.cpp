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

std::string redactCutSecrets(std::string text, std::initializer_list<std::string_view> secrets) {
  text = redactSecrets(std::move(text), secrets);
  size_t cut = text.size();
  for (const std::string_view s : secrets) {
    // The longest start of s that ends the text, s itself excluded.
    for (size_t n = std::min(s.size() - std::min(s.size(), size_t{1}), text.size());
         n >= kMinSecretSize; n--) {
      if (std::string_view(text).substr(text.size() - n) == s.substr(0, n)) {
        cut = std::min(cut, text.size() - n);
        break;
      }
    }
  }
  if (cut == text.size()) return text;
  text.resize(cut);
  return text + "[redacted]";
}

}  // namespace base
