// A build without libebur128: the command line refuses --loudness, so
// nothing is ever measured.
#include "cmd/dubcast/audio/loudness.h"

namespace dubcast {

namespace {

std::unexpected<base::Error> unavailable() {
  return base::fail("loudness meter: this dubcast was built without libebur128");
}

}  // namespace

bool canMeasureLoudness() { return false; }

base::Result<LoudnessMeter> createLoudnessMeter(int64_t sampleRate) {
  (void)sampleRate;
  return unavailable();
}

base::Result<void> measureSamples(LoudnessMeter& meter, std::span<const double> samples) {
  (void)meter;
  (void)samples;
  return unavailable();
}

base::Result<Loudness> loudnessOf(LoudnessMeter& meter) {
  (void)meter;
  return unavailable();
}

}  // namespace dubcast
