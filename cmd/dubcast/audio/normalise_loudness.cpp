#include "cmd/dubcast/audio/normalise_loudness.h"

#include <algorithm>
#include <cmath>

#include "cmd/dubcast/audio/loudness.h"
#include "internal/base/core/text.h"

namespace dubcast {
namespace {

// How near the target a limited mix must come, and how many passes with the
// limiter may take it there.
constexpr double kCloseEnoughLu = 0.1;
constexpr int kLimitedPasses = 6;

double linear(double db) { return std::pow(10.0, db / 20.0); }

base::Result<Loudness> measure(const MixLayers& layers) {
  LoudnessMeter meter = TRY(createLoudnessMeter(layers.mix->sampleRate));
  TRY_VOID(streamMix(layers,
                     [&](std::span<const double> block) { return measureSamples(meter, block); }));
  return loudnessOf(meter);
}

}  // namespace

base::Result<void> normaliseLoudness(MixLayers& layers, double targetLufs, double peakLimitDb,
                                     Report& report) {
  const Loudness measured = TRY(measure(layers));
  if (!std::isfinite(measured.integratedLufs)) {
    report.warning("the output is silent: --loudness {} left it as it is",
                   base::floatText(targetLufs));
    return {};
  }
  double gainDb = targetLufs - measured.integratedLufs;
  layers.gain = linear(gainDb);
  if (measured.truePeakDb + gainDb <= peakLimitDb) return {};
  layers.peakCeiling = linear(peakLimitDb);
  // A dB more gain makes the limited mix less than a dB louder: each step is
  // scaled by what the last one gave (a secant step), within reason.
  double lastGainDb = 0, lastReached = measured.integratedLufs, yield = 1;
  for (int pass = 1;; pass++) {
    const double reached = TRY(measure(layers)).integratedLufs;
    const double missing = targetLufs - reached;
    if (std::abs(missing) <= kCloseEnoughLu) return {};
    if (pass > 1 && gainDb != lastGainDb) {
      yield = std::clamp((reached - lastReached) / (gainDb - lastGainDb), 0.1, 1.0);
    }
    if (pass == kLimitedPasses) {
      report.warning(
          "the output reaches {:.1f} LUFS, not {} LUFS: its true peak is held below {} dBTP",
          reached, base::floatText(targetLufs), base::floatText(kTruePeakCeilingDb));
      return {};
    }
    lastGainDb = gainDb;
    lastReached = reached;
    gainDb += missing / yield;
    layers.gain = linear(gainDb);
  }
}

}  // namespace dubcast
