/*
 * Names, writes and places the slide images of a run, and builds the listing that refers to them.
 * Slides go first into a unique folder under the output folder, where a number can be dropped and
 * written again, and are renamed into the output folder at the end. Both folders use slidePath, so
 * a slide keeps its file name when it moves.
 */
#include "cmd/framedeck/slides.h"

#include <fmt/format.h>

#include <utility>

#include "internal/base/cli/numbered_names.h"
#include "internal/base/core/paths.h"
#include "internal/base/platform/dir_listing.h"
#include "internal/base/platform/files.h"

namespace framedeck {

std::string formatTime(int64_t sec, int64_t fps) {
  constexpr int64_t kSecond = 1'000'000'000;
  // Multiplying before dividing keeps the fraction until the last step: frame 2999 at 25 fps is
  // 119.96 s, shown as 00:01:59. fps must not be zero.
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

base::Result<SlideFolder> makeSlideFolder(const std::string& outDir) {
  std::string dir = TRY(base::makeUniqueFolder(base::joinPath(outDir, "slides-")));
  return SlideFolder{.outDir = outDir, .dir = std::move(dir)};
}

base::Result<void> writeSlide(const SlideFolder& slides, int64_t n, const Image& frame) {
  const std::string png = TRY(pngFileOf(frame));
  return base::writeFile(slidePath(slides.dir, n), png);
}

void dropSlide(const SlideFolder& slides, int64_t n) {
  (void)base::removeFile(slidePath(slides.dir, n));
}

base::Result<void> placeSlides(const SlideFolder& slides, int64_t count) {
  for (int64_t n = 1; n <= count; n++) {
    TRY_VOID(base::renamePath(slidePath(slides.dir, n), slidePath(slides.outDir, n)));
  }
  // Reached only when each rename has succeeded, so a failed placement leaves the higher numbers
  // alone.
  base::removeNumberedAbove(slides.outDir, kSlideNames, count);
  return {};
}

void removeSlideFolder(const SlideFolder& slides) {
  // The files go first, since only an empty folder is removed.
  if (const auto names = base::listDir(slides.dir)) {
    for (const std::string& name : *names) (void)base::removeFile(base::joinPath(slides.dir, name));
  }
  (void)base::removeEmptyFolder(slides.dir);
}

std::string formatListing(const std::vector<segment>& segments, const std::string& outDir,
                          int64_t fps) {
  std::string listing;
  int64_t slide = 1;
  for (const segment& s : segments) {
    // The number advances only for entries that are not videos, so slides stay consecutive across
    // a video range.
    listing += fmt::format("{} - {}\t{}\n", formatTime(s.start, fps), formatTime(s.end, fps),
                           s.isVideo ? s.videoName : slidePath(outDir, slide++));
  }
  return listing;
}

}  // namespace framedeck
