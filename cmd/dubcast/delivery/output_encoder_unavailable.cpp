// A build without libsndfile: an output that needs an encoder is refused
// when its name is read, so nothing is ever encoded.
#include "cmd/dubcast/delivery/output_encoder.h"

namespace dubcast {

namespace {

std::unexpected<base::Error> unavailable() {
  return base::fail("encoder: this dubcast was built without libsndfile");
}

}  // namespace

base::Result<void> checkEncoder() { return base::fail("dubcast was built without libsndfile"); }

base::Result<AudioEncoder> createEncoder(const OutputTarget& target, int64_t sampleRate) {
  (void)target;
  (void)sampleRate;
  return unavailable();
}

base::Result<void> encodeSamples(AudioEncoder& encoder, std::span<const double> samples) {
  (void)encoder;
  (void)samples;
  return unavailable();
}

base::Result<void> finishEncoder(AudioEncoder& encoder) {
  (void)encoder;
  return unavailable();
}

}  // namespace dubcast
