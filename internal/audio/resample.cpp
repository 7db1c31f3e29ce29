#include "internal/audio/resample.h"

#include <samplerate.h>

#include <cmath>
#include <string>

namespace audio {

void Resampler::StateDeleter::operator()(SRC_STATE_tag* state) const { src_delete(state); }

base::Result<Resampler> Resampler::create(int fromRate, int toRate) {
  int error = 0;
  Resampler resampler;
  resampler.state_.reset(src_new(SRC_SINC_MEDIUM_QUALITY, 1, &error));
  if (!resampler.state_)
    return base::fail(std::string("resampling failed: ") + src_strerror(error));
  resampler.ratio_ = static_cast<double>(toRate) / fromRate;
  return resampler;
}

// The converter gives its whole output only when the end of the input comes
// with input samples, so each block waits for the next one, or the end.
base::Result<void> Resampler::add(std::span<const short> samples, std::vector<float>& out) {
  if (!held_.empty()) TRY_VOID(process(held_, false, out));
  held_.resize(samples.size());
  src_short_to_float_array(samples.data(), held_.data(), static_cast<int>(samples.size()));
  return {};
}

base::Result<void> Resampler::finish(std::vector<float>& out) {
  TRY_VOID(process(held_, true, out));
  held_.clear();
  return {};
}

// Runs the converter until it has taken every input sample and, at the
// end, given every output sample.
base::Result<void> Resampler::process(std::span<const float> in, bool last,
                                      std::vector<float>& out) {
  for (;;) {
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(std::ceil(static_cast<double>(in.size()) * ratio_)) + 64);
    SRC_DATA data{};
    data.data_in = in.data();
    data.input_frames = static_cast<long>(in.size());
    data.data_out = out.data() + at;
    data.output_frames = static_cast<long>(out.size() - at);
    data.src_ratio = ratio_;
    data.end_of_input = last ? 1 : 0;
    if (const int e = src_process(state_.get(), &data); e != 0) {
      return base::fail(std::string("resampling failed: ") + src_strerror(e));
    }
    out.resize(at + static_cast<size_t>(data.output_frames_gen));
    in = in.subspan(static_cast<size_t>(data.input_frames_used));
    if (in.empty() && (!last || data.output_frames_gen == 0)) return {};
  }
}

base::Result<std::vector<float>> resample(const std::vector<short>& samples, int fromRate,
                                          int toRate) {
  Resampler resampler = TRY(Resampler::create(fromRate, toRate));
  std::vector<float> out;
  TRY_VOID(resampler.add(samples, out));
  TRY_VOID(resampler.finish(out));
  return out;
}

}  // namespace audio
