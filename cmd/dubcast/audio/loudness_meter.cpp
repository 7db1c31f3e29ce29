// The meter of EBU R 128 loudness, by libebur128.
#include <ebur128.h>

#include <cmath>

#include <fmt/format.h>

#include "cmd/dubcast/audio/loudness.h"

namespace dubcast {

// Wraps the library's handle in a type of our own, so that the header can declare it without
// including ebur128.h.
struct LoudnessMeterState {
  ebur128_state* meter = nullptr;
};

namespace {

// ebur128_destroy takes the address of the handle and frees what it points to; the wrapper came
// from new in createLoudnessMeter and is deleted separately.
void destroy(LoudnessMeterState* state) {
  ebur128_destroy(&state->meter);
  delete state;
}

std::unexpected<base::Error> meterError(const char* what, int code) {
  return base::fail(fmt::format("loudness meter: {} failed (error {})", what, code));
}

}  // namespace

bool canMeasureLoudness() { return true; }

base::Result<LoudnessMeter> createLoudnessMeter(int64_t sampleRate) {
  // One channel, so a frame is one sample and measureSamples can pass the span's size as the frame
  // count. Both modes are needed: loudnessOf asks for the integrated loudness and the true peak.
  ebur128_state* meter = ebur128_init(1, static_cast<unsigned long>(sampleRate),
                                      EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
  if (meter == nullptr) return base::fail("loudness meter: cannot be set up");
  return LoudnessMeter{{new LoudnessMeterState{meter}, destroy}};
}

base::Result<void> measureSamples(LoudnessMeter& meter, std::span<const double> samples) {
  const int code = ebur128_add_frames_double(meter.state->meter, samples.data(), samples.size());
  if (code != EBUR128_SUCCESS) return meterError("adding samples", code);
  return {};
}

base::Result<Loudness> loudnessOf(LoudnessMeter& meter) {
  Loudness loudness;
  if (const int code = ebur128_loudness_global(meter.state->meter, &loudness.integratedLufs);
      code != EBUR128_SUCCESS) {
    return meterError("integrated loudness", code);
  }
  double peak = 0;
  if (const int code = ebur128_true_peak(meter.state->meter, 0, &peak); code != EBUR128_SUCCESS) {
    return meterError("true peak", code);
  }
  // The library gives the peak as a linear amplitude: 0.5 becomes about -6.02 dB.
  loudness.truePeakDb = 20 * std::log10(peak);  // -infinity for silence
  return loudness;
}

}  // namespace dubcast
