// Loudness normalisation: the finished mix measured as EBU R 128 does
// (integrated loudness and true peak, with libebur128) and brought to a
// target by one gain, never letting the true peak pass -1 dBTP.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "internal/base/error.h"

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

struct LoudnessGain {
  double gainDb = 0;
  double wantedDb = 0;   // what reaching the target would have taken
  bool limited = false;  // lowered to keep the true peak at the ceiling
};

// The gain that brings the measured loudness to targetLufs, lowered when the
// true peak would pass peakLimitDb (kTruePeakCeilingDb less what the
// output's coding may add). Silence gets no gain.
LoudnessGain loudnessGain(const Loudness& measured, double targetLufs, double peakLimitDb);

}  // namespace dubcast
