// Sample-rate conversion for clips that a voice delivers at another rate
// than the cache's.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "internal/base/core/error.h"

struct SRC_STATE_tag;

namespace audio {

// A conversion from one rate to another with libsamplerate (sinc, medium
// quality), fed a block at a time, so that a long clip never has to be
// held whole.
class Resampler {
 public:
  static base::Result<Resampler> create(int fromRate, int toRate);

  // Converts samples, appending what comes out (floats at full scale +-1.0)
  // to out; the last block added comes out with finish.
  base::Result<void> add(std::span<const short> samples, std::vector<float>& out);
  // Appends the output that the last samples still hold back.
  base::Result<void> finish(std::vector<float>& out);

 private:
  struct StateDeleter {
    void operator()(SRC_STATE_tag* state) const;
  };
  base::Result<void> process(std::span<const float> in, bool last, std::vector<float>& out);

  std::unique_ptr<SRC_STATE_tag, StateDeleter> state_;
  double ratio_ = 1;
  std::vector<float> held_;  // the last block added, not yet converted
};

// The samples converted from fromRate to toRate in one go.
base::Result<std::vector<float>> resample(const std::vector<short>& samples, int fromRate,
                                          int toRate);

}  // namespace audio
