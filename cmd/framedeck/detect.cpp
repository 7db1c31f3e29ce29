#include "cmd/framedeck/detect.h"

#include <fmt/format.h>

#include <deque>
#include <limits>
#include <utility>

#include "cmd/framedeck/similarity.h"
#include "internal/base/core/checked_math.h"

namespace framedeck {
namespace {

// The pass's state between frames. step() and finish() follow the rules
// frame by frame; the caller owns the frames and does the comparing.
struct detectionPass {
  const DetectionOptions& options;
  const std::vector<std::string>& files;
  int64_t windowFrames;

  std::vector<segment> segments;
  std::string curImgPath = files.front();
  int64_t segStart = 0;
  std::deque<int64_t> changes;  // frame indexes of recent changes, oldest first
  bool inVideo = false;
  int64_t videoStart = 0;
  int64_t videoStable = 0;  // frames of the current alike run inside a video range
  int64_t videoIdx = 1;

  void addSlide(int64_t start, int64_t end, std::string image) {
    if (end < start) return;
    segments.push_back({.start = start, .end = end, .image = std::move(image)});
  }

  void addVideo(int64_t start, int64_t end) {
    if (end < start) return;
    segments.push_back({.start = start,
                        .end = end,
                        .isVideo = true,
                        .videoName = fmt::format("video{:04}", videoIdx++)});
  }

  // Takes frame i, alike or not to the reference; returns whether frame i
  // becomes the reference.
  bool step(int64_t i, bool alike) {
    if (inVideo) {
      if (!alike) {
        videoStable = 1;
        return true;
      }
      videoStable++;
      if (videoStable < options.videoWindow) return false;
      // The stable run is long enough: the range ends before it, and a
      // slide opens with it, pictured by the run's last frame.
      addVideo(videoStart, i - videoStable);
      segStart = i - videoStable + 1;
      curImgPath = files[i];
      changes.clear();
      inVideo = false;
      return true;
    }
    if (alike) return true;

    // Every change within the window counts, whichever slide it opened.
    changes.push_back(i);
    while (!changes.empty() && i - changes.front() > windowFrames) changes.pop_front();
    if (std::cmp_greater(changes.size(), options.videoChanges)) {
      // The range begins at the window's first change: the slides that
      // the changes since opened are frames of the range.
      videoStart = changes.front();
      while (!segments.empty() && segments.back().start >= videoStart) segments.pop_back();
      addSlide(segStart, videoStart - 1, curImgPath);
      inVideo = true;
      videoStable = 1;
      return true;
    }
    addSlide(segStart, i - 1, std::exchange(curImgPath, files[i]));
    segStart = i;
    return true;
  }

  void finish(int64_t frameCount) {
    if (inVideo) {
      addVideo(videoStart, frameCount - 1);
    } else {
      addSlide(segStart, frameCount - 1, curImgPath);
    }
  }
};

int64_t saturatingProduct(int64_t a, int64_t b) {
  return base::checkedMul(a, b).value_or(std::numeric_limits<int64_t>::max());
}

}  // namespace

base::Result<std::vector<segment>> detectSegments(const std::vector<std::string>& files,
                                                  const DetectionOptions& options,
                                                  const FrameLoader& load) {
  auto loadFrame = [&](size_t index, Image& into) -> base::Result<void> {
    if (auto loaded = load(index, into); !loaded) {
      return base::wrap("load " + files[index], loaded.error());
    }
    return {};
  };
  detectionPass pass{options, files, saturatingProduct(options.videoWindow, options.fps)};
  Image reference, current;
  TRY_VOID(loadFrame(0, reference));
  for (size_t i = 1; i < files.size(); i++) {
    TRY_VOID(loadFrame(i, current));
    const bool alike = similarity(reference, current) >= options.threshold;
    // The displaced reference's storage takes the next frame.
    if (pass.step(static_cast<int64_t>(i), alike)) std::swap(reference, current);
  }
  pass.finish(static_cast<int64_t>(files.size()));
  return std::move(pass.segments);
}

}  // namespace framedeck
