/*
 * Matches a variable's name against a list of whole names and prefixes, ignoring case.
 */
#include "internal/base/platform/environment.h"

#include <algorithm>

#include "internal/base/core/text.h"

namespace base {

bool nameAllowed(std::string_view name, std::span<const std::string_view> allowed) {
  return std::ranges::any_of(allowed, [&](std::string_view entry) {
    if (entry.ends_with('*')) {
      entry.remove_suffix(1);
      // "LC_*" accepts "LC_ALL" and also a bare "LC_", but not "LC".
      return name.size() >= entry.size() && equalsIgnoringCase(name.substr(0, entry.size()), entry);
    }
    return equalsIgnoringCase(name, entry);
  });
}

}  // namespace base
