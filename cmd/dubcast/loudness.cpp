/*
 * Derives a single gain from measured loudness, capped by the true peak.
 */
#include "cmd/dubcast/loudness.h"

#include <cmath>

namespace dubcast {

LoudnessGain loudnessGain(const Loudness& measured, double targetLufs, double peakLimitDb) {
  if (!std::isfinite(measured.integratedLufs)) return {};
  LoudnessGain gain;
  gain.wantedDb = targetLufs - measured.integratedLufs;
  gain.gainDb = gain.wantedDb;
  // At -20 LUFS with a -3 dB peak, target -16 and limit -1.5, 4 dB is wanted but 1.5 given.
  if (measured.truePeakDb + gain.gainDb > peakLimitDb) {
    gain.gainDb = peakLimitDb - measured.truePeakDb;
    gain.limited = true;
  }
  return gain;
}

}  // namespace dubcast
