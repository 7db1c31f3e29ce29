// A true-peak limiter: the gain that holds the signal's peaks, between its
// samples too (read at four times the rate), at a ceiling, brought down
// smoothly before each peak arrives (look-ahead) and let up slowly after it.
// The output keeps the input's timing and length.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace dubcast {

class TruePeakLimiter {
 public:
  // ceiling: the highest true peak, linear (full scale 1).
  TruePeakLimiter(double ceiling, int64_t sampleRate);

  // Limits the next samples; appends to out those that are ready, which
  // lag the input by the look-ahead until finish().
  void process(std::span<const double> in, std::vector<double>& out);

  // Appends the samples still held.
  void finish(std::vector<double>& out);

 private:
  void push(double x, std::vector<double>& out);

  double ceiling_;
  size_t lookAhead_;                               // samples over which the gain comes down
  double release_;                                 // the part of the way back to 1 made per sample
  std::vector<double> x_;                          // the last inputs, a ring indexed by step
  std::vector<double> held_;                       // the gains of the smoothing window, a ring
  std::deque<std::pair<int64_t, double>> minima_;  // (step, gain): rising gains of the window
  double released_ = 1;                            // the gain after the release
  double heldSum_ = 0;
  double previousIntervalPeak_ = 0;
  int64_t step_ = 0;     // inputs taken, the flush's zeros included
  int64_t emitted_ = 0;  // outputs given
  int64_t taken_ = 0;    // real inputs taken
};

}  // namespace dubcast
