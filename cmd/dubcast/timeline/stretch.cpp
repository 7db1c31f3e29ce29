/*
 * Speeds up a mono clip in two passes over the same samples: a study pass that shows the stretcher
 * the whole input, then a process pass whose output is drained after each block. Input and output
 * share one float block, so collect may overwrite it only after process has taken its input.
 */
#include "cmd/dubcast/timeline/stretch.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>

namespace dubcast {
namespace {

using RubberBand::RubberBandStretcher;

constexpr size_t kBlockSamples = 4096;

// One flow of control: the engine must not start threads of its own.
constexpr RubberBandStretcher::Options kSpeechOptions = RubberBandStretcher::OptionProcessOffline |
                                                        RubberBandStretcher::OptionEngineFiner |
                                                        RubberBandStretcher::OptionThreadingNever;

}  // namespace

std::vector<double> stretchSpeech(std::span<const double> samples, int sampleRate, double factor) {
  if (samples.empty()) return {};
  // The ratio is output length over input length, so a factor of 1.25 becomes 0.8 and 2 s shrink
  // to 1.6 s.
  RubberBandStretcher stretcher(static_cast<size_t>(sampleRate), 1, kSpeechOptions, 1.0 / factor);
  stretcher.setExpectedInputDuration(samples.size());
  stretcher.setMaxProcessSize(kBlockSamples);

  std::vector<float> block(kBlockSamples);
  float* channel = block.data();
  // Hands the input to step (study, then process) a block at a time.
  const auto feed = [&](auto&& step) {
    for (size_t at = 0; at < samples.size(); at += kBlockSamples) {
      // The last block may be short: 10000 samples go as 4096, 4096 and 1808, and only the last is
      // flagged final.
      const size_t count = std::min(kBlockSamples, samples.size() - at);
      std::transform(samples.begin() + static_cast<std::ptrdiff_t>(at),
                     samples.begin() + static_cast<std::ptrdiff_t>(at + count), block.begin(),
                     [](double x) { return static_cast<float>(x); });
      step(count, at + count == samples.size());
    }
  };
  std::vector<double> out;
  out.reserve(static_cast<size_t>(static_cast<double>(samples.size()) / factor) + kBlockSamples);
  const auto collect = [&] {
    // available() gives 0 when more input is needed and -1 once all output is read; both end the
    // loop before the cast to size_t.
    for (int available; (available = stretcher.available()) > 0;) {
      const size_t got =
          stretcher.retrieve(&channel, std::min(kBlockSamples, static_cast<size_t>(available)));
      for (size_t i = 0; i < got; i++) out.push_back(std::clamp(double{block[i]}, -1.0, 1.0));
    }
  };
  feed([&](size_t count, bool final) { stretcher.study(&channel, count, final); });
  feed([&](size_t count, bool final) {
    stretcher.process(&channel, count, final);
    collect();
  });
  collect();
  return out;
}

bool canStretch() { return true; }

}  // namespace dubcast
