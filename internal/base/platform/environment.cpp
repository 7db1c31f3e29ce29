#include "internal/base/platform/environment.h"

#include <algorithm>
#include <cctype>

namespace base {

bool nameAllowed(std::string_view name, std::span<const std::string_view> allowed) {
  const auto sameLetters = [](std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
      return std::toupper(static_cast<unsigned char>(x)) ==
             std::toupper(static_cast<unsigned char>(y));
    });
  };
  return std::ranges::any_of(allowed, [&](std::string_view entry) {
    if (entry.ends_with('*')) {
      entry.remove_suffix(1);
      return name.size() >= entry.size() && sameLetters(name.substr(0, entry.size()), entry);
    }
    return sameLetters(name, entry);
  });
}

}  // namespace base
