/*
 * Converts a whole clip in one call: 16-bit samples become floats, libsamplerate resamples them
 * into an oversized buffer, and the buffer is cut to what was written.
 */
#include "cmd/dubcast/resample.h"

#include <samplerate.h>

#include <cmath>
#include <string>

namespace dubcast {

base::Result<std::vector<float>> resample(const std::vector<short>& samples, int fromRate,
                                          int toRate) {
  std::vector<float> in(samples.size());
  src_short_to_float_array(samples.data(), in.data(), static_cast<int>(samples.size()));
  const double ratio = static_cast<double>(toRate) / fromRate;
  // 22050 samples going from 22050 to 44100 have a ratio of 2 and get 44100 frames plus 64 to
  // spare.
  std::vector<float> out(static_cast<size_t>(std::ceil(static_cast<double>(in.size()) * ratio)) +
                         64);
  SRC_DATA data{};
  data.data_in = in.data();
  data.input_frames = static_cast<long>(in.size());
  data.data_out = out.data();
  data.output_frames = static_cast<long>(out.size());
  data.src_ratio = ratio;
  if (const int e = src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 1); e != 0) {
    return base::fail(std::string("resampling failed: ") + src_strerror(e));
  }
  // Without this cut the unused zeros would lengthen the clip.
  out.resize(static_cast<size_t>(data.output_frames_gen));
  return out;
}

}  // namespace dubcast
