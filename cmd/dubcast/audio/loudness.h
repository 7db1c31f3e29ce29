// The loudness meter of EBU R 128 (integrated loudness and true peak, with
// libebur128), and the ceiling of a normalised output's true peak.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "internal/base/core/error.h"

namespace dubcast {

// The highest true peak a normalised output may have.
inline constexpr double kTruePeakCeilingDb = -1.0;

struct LoudnessMeterState;  // the meter library's own

struct LoudnessMeter {
  std::unique_ptr<LoudnessMeterState, void (*)(LoudnessMeterState*)> state{nullptr, nullptr};
};

// Whether this build measures loudness: false where it was built without
// libebur128 (the Windows build), which refuses --loudness.
bool canMeasureLoudness();

struct Loudness {
  double integratedLufs = 0;  // -infinity for silence
  double truePeakDb = 0;      // dBTP; -infinity for silence
};

base::Result<LoudnessMeter> createLoudnessMeter(int64_t sampleRate);
base::Result<void> measureSamples(LoudnessMeter& meter, std::span<const double> samples);
base::Result<Loudness> loudnessOf(LoudnessMeter& meter);

}  // namespace dubcast
