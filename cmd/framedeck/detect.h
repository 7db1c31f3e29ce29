// The detection pass: one walk over the frames, in order, that splits the
// video into slides (the picture holds still) and video ranges (it keeps
// changing).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cmd/framedeck/image.h"
#include "internal/base/core/error.h"

namespace framedeck {

// One entry of the result; start and end are frame indexes, end inclusive.
struct segment {
  int64_t start = 0;
  int64_t end = 0;
  std::string image;  // a slide's chosen frame file; empty for a video range
  bool isVideo = false;
  std::string videoName;  // "video0001", ...; empty for a slide

  friend bool operator==(const segment&, const segment&) = default;
};

struct DetectionOptions {
  int64_t fps = 1;
  double threshold = 0.99;   // frames at least this similar are alike
  int64_t videoChanges = 5;  // more changes than this within the window start a video range
  int64_t videoWindow = 15;  // the window in seconds; also the stable run, in frames, that ends one
};

// Decodes frame `index` into `into`, whose storage it may reuse.
using FrameLoader = std::function<base::Result<void>(size_t index, Image& into)>;

// Runs the pass over files (at least one, in frame order), loading one frame
// at a time: only the reference frame and the current one are held. Entries
// that would end before they start are left out, and take no number.
// Fails with "load <path>: <cause>" on the first frame that does not load.
base::Result<std::vector<segment>> detectSegments(const std::vector<std::string>& files,
                                                  const DetectionOptions& options,
                                                  const FrameLoader& load);

}  // namespace framedeck
