// The detection pass: one walk over the frames, in order, that splits the
// video into slides (the picture holds still) and video ranges (it keeps
// changing).
#pragma once

#include <cstdint>
#include <deque>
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
  int64_t image = 0;  // a slide's chosen frame index; 0 for a video range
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

// Where the slides' frames go as the pass finds them. keep is told each
// slide entry as it is made: its number, counted from 1 over the slide
// entries, and its chosen frame. A video range that opens at a change
// before them takes the latest entries back: drop is told their numbers,
// which the next slide entries take again.
struct SlideFrames {
  std::function<base::Result<void>(int64_t number, const Image& frame)> keep;
  std::function<void(int64_t number)> drop;
};

// Runs the pass over frames handed in one at a time: only the reference
// frame and the open slide's chosen frame are held. Entries that would end
// before they start are left out, and take no number.
class SegmentDetector {
 public:
  SegmentDetector(const DetectionOptions& options, SlideFrames slides);

  // Takes the next frame. Its storage may be swapped for another frame's,
  // which the caller may then reuse. Fails with the error of keep.
  base::Result<void> add(Image& frame);

  // Ends the pass, which took at least one frame, and returns its entries.
  base::Result<std::vector<segment>> finish();

 private:
  base::Result<void> step(int64_t i, Image& frame);
  base::Result<void> addSlide(int64_t start, int64_t end);
  void addVideo(int64_t start, int64_t end);
  void dropSlidesFrom(int64_t start);

  const DetectionOptions options_;
  const SlideFrames slides_;
  const int64_t windowFrames_;

  int64_t frames_ = 0;  // frames taken so far
  Image reference_;     // the frame the next one is compared with
  Image chosen_;        // the open slide's chosen frame
  int64_t chosenIndex_ = 0;
  std::vector<segment> segments_;
  int64_t slideCount_ = 0;  // slide entries in segments_
  int64_t segStart_ = 0;
  std::deque<int64_t> changes_;  // frame indexes of recent changes, oldest first
  bool inVideo_ = false;
  int64_t videoStart_ = 0;
  int64_t videoStable_ = 0;  // frames of the current alike run inside a video range
  int64_t videoIdx_ = 1;
};

// Turns segments over frame positions into segments over ticks (ticks[k]
// is frame k's): each frame stands until the next one's tick.
void placeOnTicks(std::vector<segment>& segments, const std::vector<int64_t>& ticks);

}  // namespace framedeck
