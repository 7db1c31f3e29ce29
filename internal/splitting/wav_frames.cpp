/*
 * Fills the windows behind at(): the constructor sizes both buffers once, and load() reads a whole
 * window from its place in the file.
 */
#include "internal/splitting/wav_frames.h"

#include <algorithm>

namespace splitting {

WavFileFrames::WavFileFrames(base::File& file, uint64_t dataOffset, size_t bytesPerFrame)
    : frameSize(bytesPerFrame), file_(file), dataOffset_(dataOffset) {
  for (Window& w : windows_) w.bytes.resize(kWindowFrames * frameSize);
}

void WavFileFrames::load(Window& window, size_t first) {
  window.first = first;
  const auto got = file_.readAt(window.bytes.data(), window.bytes.size(),
                                dataOffset_ + static_cast<uint64_t>(first) * frameSize);
  // A failed read counts as zero bytes, so the fill below clears the frames of the previous
  // window.
  const size_t valid = got ? *got : 0;
  if (!got && error) error = std::unexpected(got.error());
  // The last window of the data may run past the file's end.
  std::fill(window.bytes.begin() + static_cast<std::ptrdiff_t>(valid), window.bytes.end(), 0);
}

}  // namespace splitting
