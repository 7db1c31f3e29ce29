#include "cmd/dubcast/audio/true_peak_limiter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

namespace dubcast {
namespace {

constexpr double kLookAheadSeconds = 0.005;
constexpr double kReleaseSeconds = 0.08;

// The points between two samples that the peak is read at (four times the
// rate), each a windowed-sinc interpolation over kHalfTaps samples either
// side, as the true-peak meters of EBU R 128 read them.
constexpr int kHalfTaps = 12;
constexpr int kTaps = 2 * kHalfTaps;
constexpr std::array<double, 3> kFractions{0.25, 0.5, 0.75};

using Phases = std::array<std::array<double, kTaps>, kFractions.size()>;

// Tap t weighs the sample t - kHalfTaps + 1 places from the interval's start.
Phases interpolationPhases() {
  Phases phases{};
  const double pi = std::numbers::pi;
  for (size_t p = 0; p < kFractions.size(); p++) {
    for (int t = 0; t < kTaps; t++) {
      const double d = kFractions[p] - (t - kHalfTaps + 1);
      const double sinc = std::sin(pi * d) / (pi * d);
      const double window =
          0.42 + 0.5 * std::cos(pi * d / kHalfTaps) + 0.08 * std::cos(2 * pi * d / kHalfTaps);
      phases[p][static_cast<size_t>(t)] = sinc * window;
    }
  }
  return phases;
}

const Phases& phases() {
  static const Phases computed = interpolationPhases();
  return computed;
}

}  // namespace

TruePeakLimiter::TruePeakLimiter(double ceiling, int64_t sampleRate)
    : ceiling_(ceiling),
      lookAhead_(std::max<size_t>(
          1, static_cast<size_t>(kLookAheadSeconds * static_cast<double>(sampleRate)))),
      release_(1 - std::exp(-1 / (kReleaseSeconds * static_cast<double>(sampleRate)))),
      x_(std::bit_ceil(lookAhead_ + 2 * kHalfTaps + 1), 0.0),
      held_(lookAhead_, 1.0),
      heldSum_(static_cast<double>(lookAhead_)) {}

// Step i takes input i. Then, in turn: the peak of sample j = i - kHalfTaps
// (its own and that of the intervals either side) and the gain it allows;
// the smallest of those gains over the look-ahead window that starts at k =
// j - lookAhead + 1, eased back toward 1 at the release's pace; and the
// average of the last lookAhead of those, which is the gain of sample k.
// Every value averaged belongs to a window holding k, so the gain of k is
// never more than k's own peak allows, and it comes down over the
// look-ahead before a peak rather than at it.
void TruePeakLimiter::push(double x, std::vector<double>& out) {
  const auto mask = static_cast<int64_t>(x_.size() - 1);
  const auto at = [&](int64_t i) -> double& { return x_[static_cast<size_t>(i & mask)]; };
  const int64_t i = step_++;
  at(i) = x;

  const int64_t j = i - kHalfTaps;
  if (j < 0) return;
  double intervalPeak = 0;
  for (const auto& taps : phases()) {
    double value = 0;
    for (int t = 0; t < kTaps; t++)
      value += at(j - kHalfTaps + 1 + t) * taps[static_cast<size_t>(t)];
    intervalPeak = std::max(intervalPeak, std::abs(value));
  }
  const double peak = std::max({std::abs(at(j)), previousIntervalPeak_, intervalPeak});
  previousIntervalPeak_ = intervalPeak;
  const double allowed = peak > ceiling_ ? ceiling_ / peak : 1.0;

  while (!minima_.empty() && minima_.back().second >= allowed) minima_.pop_back();
  minima_.emplace_back(j, allowed);
  const int64_t k = j - static_cast<int64_t>(lookAhead_) + 1;
  while (minima_.front().first < k) minima_.pop_front();
  if (k < 0) return;
  released_ = std::min(minima_.front().second, released_ + (1 - released_) * release_);

  double& oldest = held_[static_cast<size_t>(k) % lookAhead_];
  heldSum_ += released_ - oldest;
  oldest = released_;
  if (emitted_ < taken_) {
    out.push_back(at(k) * (heldSum_ / static_cast<double>(lookAhead_)));
    emitted_++;
  }
}

void TruePeakLimiter::process(std::span<const double> in, std::vector<double>& out) {
  for (const double x : in) {
    taken_++;
    push(x, out);
  }
}

void TruePeakLimiter::finish(std::vector<double>& out) {
  while (emitted_ < taken_) push(0.0, out);
}

}  // namespace dubcast
