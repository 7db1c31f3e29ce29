#include "cmd/framedeck/slides.h"

#include <fmt/format.h>

#include <cstdio>
#include <unordered_set>

#include "internal/base/cli/numbered_names.h"
#include "internal/base/core/paths.h"
#include "internal/base/platform/files.h"

namespace framedeck {

std::string formatTime(int64_t sec, int64_t fps) {
  constexpr int64_t kSecond = 1'000'000'000;
  int64_t d = sec * kSecond / fps;
  const int64_t h = d / (3600 * kSecond);
  d -= h * 3600 * kSecond;
  const int64_t m = d / (60 * kSecond);
  d -= m * 60 * kSecond;
  return fmt::format("{:02}:{:02}:{:02}", h, m, d / kSecond);
}

std::string slidePath(const std::string& outDir, int64_t n) {
  return base::joinPath(outDir, base::numberedName(kSlideNames, n));
}

base::Result<void> keepSlideImages(const std::vector<std::string>& files,
                                   const std::vector<segment>& segments,
                                   const std::string& outDir) {
  std::unordered_set<std::string_view> keep;
  for (const segment& s : segments) {
    if (!s.isVideo) keep.insert(s.image);
  }
  int64_t slide = 1;
  for (const std::string& file : files) {
    if (keep.contains(file)) {
      TRY_VOID(base::renamePath(file, slidePath(outDir, slide++)));
    } else {
      (void)base::removeFile(file);
    }
  }
  base::removeNumberedAbove(outDir, kSlideNames, slide - 1);
  return {};
}

std::string formatListing(const std::vector<segment>& segments, const std::string& outDir,
                          int64_t fps) {
  std::string listing;
  int64_t slide = 1;
  for (const segment& s : segments) {
    listing += fmt::format("{} - {}\t{}\n", formatTime(s.start, fps), formatTime(s.end, fps),
                           s.isVideo ? s.videoName : slidePath(outDir, slide++));
  }
  return listing;
}

}  // namespace framedeck
