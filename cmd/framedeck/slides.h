// What a run leaves behind: one image file per slide, and the listing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cmd/framedeck/detect.h"
#include "cmd/framedeck/image.h"
#include "internal/base/cli/numbered_names.h"
#include "internal/base/core/error.h"

namespace framedeck {

// The time of frame index sec at fps frames per second, "hh:mm:ss" (whole
// seconds, truncated; hours past 99 with all their digits).
std::string formatTime(int64_t sec, int64_t fps);

// The slide files' names: slide_0001.png, slide_0002.png, ...
inline constexpr base::NumberedNames kSlideNames{"slide_", 4, ".png"};

// The name of the n-th slide file: outDir joined with "slide_%04d.png".
std::string slidePath(const std::string& outDir, int64_t n);

// The slide files of a run while it finds them: each written whole into a
// folder of the run's own inside outDir, with a fresh name, and moved to its
// name in outDir only once every slide is found.
struct SlideFolder {
  std::string outDir;
  std::string dir;  // the run's own folder
};

// Creates the run's own folder inside the existing folder outDir.
base::Result<SlideFolder> makeSlideFolder(const std::string& outDir);

// Writes slide number n, the frame as PNG, into the run's folder.
base::Result<void> writeSlide(const SlideFolder& slides, int64_t n, const Image& frame);

// Removes slide number n from the run's folder.
void dropSlide(const SlideFolder& slides, int64_t n);

// Moves slides 1 to count to their slide files in outDir (replacing older
// files of those names), and removes the slide files of higher numbers that
// an earlier run left. Fails with the first slide that cannot be put in
// place (a folder of its name, say), so that no listing names a slide that
// is not there.
base::Result<void> placeSlides(const SlideFolder& slides, int64_t count);

// Takes away the run's folder with whatever it still holds.
void removeSlideFolder(const SlideFolder& slides);

// One line per entry: "start - end\t" and the video range's name or the
// slide's file.
std::string formatListing(const std::vector<segment>& segments, const std::string& outDir,
                          int64_t fps);

}  // namespace framedeck
