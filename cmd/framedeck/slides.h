// What a run leaves behind: one image file per slide, and the listing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cmd/framedeck/detect.h"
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

// Moves each slide's image to its slide file (numbered from 1 in frame
// order, replacing an older file of that name), deletes every other frame
// file, and removes the slide files of higher numbers that an earlier run
// left. Fails with the first slide that cannot be put in place (a folder
// of its name, say), leaving that frame and the ones after it where they
// are, so that no listing names a slide that is not there.
base::Result<void> keepSlideImages(const std::vector<std::string>& files,
                                   const std::vector<segment>& segments, const std::string& outDir);

// One line per entry: "start - end\t" and the video range's name or the
// slide's file.
std::string formatListing(const std::vector<segment>& segments, const std::string& outDir,
                          int64_t fps);

}  // namespace framedeck
