// A build without Rubber Band: the command line refuses --fit stretch, so
// nothing is ever stretched.
#include "cmd/dubcast/timeline/stretch.h"

namespace dubcast {

std::vector<double> stretchSpeech(std::span<const double> samples, int sampleRate, double factor) {
  (void)sampleRate;
  (void)factor;
  return std::vector<double>(samples.begin(), samples.end());
}

bool canStretch() { return false; }

}  // namespace dubcast
