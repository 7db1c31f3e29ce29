#include "cmd/dubcast/loudness.h"

#include <cmath>

#include <fmt/format.h>

namespace dubcast {
namespace {

void destroy(ebur128_state* state) { ebur128_destroy(&state); }

std::unexpected<base::Error> meterError(const char* what, int code) {
  return base::fail(fmt::format("loudness meter: {} failed (error {})", what, code));
}

}  // namespace

base::Result<LoudnessMeter> createLoudnessMeter(int64_t sampleRate) {
  ebur128_state* state = ebur128_init(1, static_cast<unsigned long>(sampleRate),
                                      EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
  if (state == nullptr) return base::fail("loudness meter: cannot be set up");
  return LoudnessMeter{{state, destroy}};
}

base::Result<void> measureSamples(LoudnessMeter& meter, std::span<const double> samples) {
  const int code = ebur128_add_frames_double(meter.state.get(), samples.data(), samples.size());
  if (code != EBUR128_SUCCESS) return meterError("adding samples", code);
  return {};
}

base::Result<Loudness> loudnessOf(LoudnessMeter& meter) {
  Loudness loudness;
  if (const int code = ebur128_loudness_global(meter.state.get(), &loudness.integratedLufs);
      code != EBUR128_SUCCESS) {
    return meterError("integrated loudness", code);
  }
  double peak = 0;
  if (const int code = ebur128_true_peak(meter.state.get(), 0, &peak); code != EBUR128_SUCCESS) {
    return meterError("true peak", code);
  }
  loudness.truePeakDb = 20 * std::log10(peak);  // -infinity for silence
  return loudness;
}

LoudnessGain loudnessGain(const Loudness& measured, double targetLufs, double peakLimitDb) {
  if (!std::isfinite(measured.integratedLufs)) return {};
  LoudnessGain gain;
  gain.wantedDb = targetLufs - measured.integratedLufs;
  gain.gainDb = gain.wantedDb;
  if (measured.truePeakDb + gain.gainDb > peakLimitDb) {
    gain.gainDb = peakLimitDb - measured.truePeakDb;
    gain.limited = true;
  }
  return gain;
}

}  // namespace dubcast
