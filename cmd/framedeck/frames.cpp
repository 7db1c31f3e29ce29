/*
 * Turns a folder of numbered image files into an ordered frame list, and positions in that list
 * into ticks. listFrames filters by name, sorts the bare names and only then adds the folder.
 * frameTicks reads the numbers back out of those paths, and placeOnTicks uses the result to
 * rewrite segments in place. Both sorting and ticks rest on frameDigits, which expects a name that
 * isFrameName accepts.
 */
#include "cmd/framedeck/frames.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <optional>
#include <tuple>

#include "internal/base/core/paths.h"
#include "internal/base/platform/dir_listing.h"

namespace framedeck {
namespace {

constexpr std::string_view kPrefix = "frame_";
constexpr std::string_view kSuffix = ".png";

// The frame number's digits without leading zeros, or nullopt when the
// middle of the name is not all digits.
std::optional<std::string_view> frameDigits(std::string_view name) {
  // Precondition: isFrameName(name). On a shorter name the size subtraction would wrap or substr
  // would throw.
  std::string_view middle =
      name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  if (middle.empty() ||
      !std::all_of(middle.begin(), middle.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  while (middle.size() > 1 && middle.front() == '0') middle.remove_prefix(1);
  return middle;
}

}  // namespace

bool isFrameName(std::string_view name) {
  return name.size() >= kPrefix.size() + kSuffix.size() && name.starts_with(kPrefix) &&
         name.ends_with(kSuffix);
}

bool frameNameLess(std::string_view a, std::string_view b) {
  const auto da = frameDigits(a), db = frameDigits(b);
  if (da.has_value() != db.has_value()) return da.has_value();
  // Equal numbers with different padding fall through to the byte comparison, so frame_000002.png
  // and frame_2.png still have a fixed order.
  if (da && *da != *db) {
    // Numbers of any length, compared without converting them.
    return std::tuple(da->size(), *da) < std::tuple(db->size(), *db);
  }
  return a < b;
}

std::vector<int64_t> frameTicks(const std::vector<std::string>& files) {
  std::vector<int64_t> ticks;
  std::optional<int64_t> first;
  for (const std::string& file : files) {
    const std::string_view name = base::baseName(file);
    const auto digits = isFrameName(name) ? frameDigits(name) : std::nullopt;
    int64_t number = 0;
    if (digits && std::from_chars(digits->data(), digits->data() + digits->size(), number).ec ==
                      std::errc()) {
      // Files numbered 4 and 7 followed by frame_x.png give ticks 0, 3, 4.
      if (!first) first = number;
      ticks.push_back(number - *first);
    } else {
      // Digits too large for int64_t also end up here, as from_chars reports them out of range.
      ticks.push_back(ticks.empty() ? 0 : ticks.back() + 1);
    }
  }
  return ticks;
}

void placeOnTicks(std::vector<segment>& segments, const std::vector<int64_t>& ticks) {
  for (segment& s : segments) {
    const auto last = static_cast<size_t>(s.end);
    // Segment ends are inclusive. With ticks {0, 3, 5}, positions 0 to 1 become ticks 0 to 4, and
    // the last frame, having no successor, ends on its own tick 5.
    s.end = last + 1 < ticks.size() ? ticks[last + 1] - 1 : ticks[last];
    s.start = ticks[static_cast<size_t>(s.start)];
  }
}

base::Result<std::vector<std::string>> listFrames(const std::string& dir) {
  const std::string listed = dir.empty() ? "." : dir;
  std::vector<std::string> names = TRY(base::listDir(listed));
  std::erase_if(names, [](const std::string& name) { return !isFrameName(name); });

  // Sorting must follow the filter and precede the join, because frameNameLess takes bare frame
  // names.
  std::sort(names.begin(), names.end(), frameNameLess);
  for (std::string& name : names) name = base::joinPath(dir, name);
  return names;
}

}  // namespace framedeck
