// The frames of a WAV file's data read only where they are looked at: the
// cut rules look at a frame now and then in speech and read on only
// through quiet stretches, so most of a talk is never read by the program
// at all (its parts are copied by the system, file to file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "internal/base/core/error.h"
#include "internal/base/platform/file.h"

namespace splitting {

class WavFileFrames {
 public:
  // The frames from byte dataOffset of file on, bytesPerFrame bytes each.
  WavFileFrames(base::File& file, uint64_t dataOffset, size_t bytesPerFrame);

  // The frame at index, which must lie in the data. Its window of frames is
  // read when it is not held; a failed read sets error (the first one
  // stays) and gives zeros in its place.
  const uint8_t* at(size_t index) {
    Window& w = windows_[(index / kWindowFrames) % 2];
    if (w.first != index - index % kWindowFrames) load(w, index - index % kWindowFrames);
    return w.bytes.data() + (index - w.first) * frameSize;
  }

  // The first frame held in memory together with (before) the frame at
  // index, which at() has just given.
  size_t heldFrom(size_t index) const { return index - index % kWindowFrames; }

  const size_t frameSize;
  base::Result<void> error;

 private:
  static constexpr size_t kWindowFrames = 2048;
  struct Window {
    size_t first = SIZE_MAX;  // the index of its first frame
    std::vector<uint8_t> bytes;
  };
  void load(Window& window, size_t first);

  base::File& file_;
  uint64_t dataOffset_;
  // Two windows, even and odd, so that a look back over a window's start
  // keeps the window it came from.
  Window windows_[2];
};

}  // namespace splitting
