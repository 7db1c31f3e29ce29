#include "cmd/framedeck/detect.h"

#include <fmt/format.h>

#include <limits>
#include <utility>

#include "cmd/framedeck/similarity.h"
#include "internal/base/core/checked_math.h"

namespace framedeck {
namespace {

int64_t saturatingProduct(int64_t a, int64_t b) {
  return base::checkedMul(a, b).value_or(std::numeric_limits<int64_t>::max());
}

}  // namespace

SegmentDetector::SegmentDetector(const DetectionOptions& options, SlideFrames slides)
    : options_(options),
      slides_(std::move(slides)),
      windowFrames_(saturatingProduct(options.videoWindow, options.fps)) {}

base::Result<void> SegmentDetector::add(Image& frame) {
  const int64_t i = frames_++;
  if (i == 0) {
    chosen_ = frame;
    std::swap(reference_, frame);
    return {};
  }
  return step(i, frame);
}

base::Result<std::vector<segment>> SegmentDetector::finish() {
  if (inVideo_) {
    addVideo(videoStart_, frames_ - 1);
  } else {
    TRY_VOID(addSlide(segStart_, frames_ - 1));
  }
  return std::move(segments_);
}

// Takes frame i, alike or not to the reference; the frame that becomes the
// reference gives the displaced one's storage back to the caller.
base::Result<void> SegmentDetector::step(int64_t i, Image& frame) {
  const bool alike = similarity(reference_, frame) >= options_.threshold;
  if (inVideo_) {
    if (!alike) {
      videoStable_ = 1;
      std::swap(reference_, frame);
      return {};
    }
    videoStable_++;
    if (videoStable_ < options_.videoWindow) return {};
    // The stable run is long enough: the range ends before it, and a
    // slide opens with it, pictured by the run's last frame.
    addVideo(videoStart_, i - videoStable_);
    segStart_ = i - videoStable_ + 1;
    chosen_ = frame;
    chosenIndex_ = i;
    changes_.clear();
    inVideo_ = false;
    std::swap(reference_, frame);
    return {};
  }
  if (alike) {
    std::swap(reference_, frame);
    return {};
  }

  // Every change within the window counts, whichever slide it opened.
  changes_.push_back(i);
  while (!changes_.empty() && i - changes_.front() > windowFrames_) changes_.pop_front();
  if (std::cmp_greater(changes_.size(), options_.videoChanges)) {
    // The range begins at the window's first change: the slides that
    // the changes since opened are frames of the range.
    videoStart_ = changes_.front();
    dropSlidesFrom(videoStart_);
    TRY_VOID(addSlide(segStart_, videoStart_ - 1));
    inVideo_ = true;
    videoStable_ = 1;
    std::swap(reference_, frame);
    return {};
  }
  TRY_VOID(addSlide(segStart_, i - 1));
  segStart_ = i;
  chosen_ = frame;
  chosenIndex_ = i;
  std::swap(reference_, frame);
  return {};
}

base::Result<void> SegmentDetector::addSlide(int64_t start, int64_t end) {
  if (end < start) return {};
  segments_.push_back({.start = start, .end = end, .image = chosenIndex_});
  return slides_.keep(++slideCount_, chosen_);
}

void SegmentDetector::addVideo(int64_t start, int64_t end) {
  if (end < start) return;
  segments_.push_back({.start = start,
                       .end = end,
                       .isVideo = true,
                       .videoName = fmt::format("video{:04}", videoIdx_++)});
}

void SegmentDetector::dropSlidesFrom(int64_t start) {
  while (!segments_.empty() && segments_.back().start >= start) {
    if (!segments_.back().isVideo) slides_.drop(slideCount_--);
    segments_.pop_back();
  }
}

void placeOnTicks(std::vector<segment>& segments, const std::vector<int64_t>& ticks) {
  for (segment& s : segments) {
    const auto last = static_cast<size_t>(s.end);
    s.end = last + 1 < ticks.size() ? ticks[last + 1] - 1 : ticks[last];
    s.start = ticks[static_cast<size_t>(s.start)];
  }
}

}  // namespace framedeck
