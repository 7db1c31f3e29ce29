#include "cmd/dubcast/audio/true_peak_limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "cmd/dubcast/audio/loudness.h"

namespace dubcast {
namespace {

constexpr int64_t kRate = 44100;

std::vector<double> limit(const std::vector<double>& in, double ceiling, size_t blockSamples) {
  TruePeakLimiter limiter(ceiling, kRate);
  std::vector<double> out;
  for (size_t at = 0; at < in.size(); at += blockSamples) {
    const size_t n = std::min(blockSamples, in.size() - at);
    limiter.process(std::span(in).subspan(at, n), out);
  }
  limiter.finish(out);
  return out;
}

double truePeakDb(const std::vector<double>& samples) {
  LoudnessMeter meter = createLoudnessMeter(kRate).value();
  EXPECT_TRUE(measureSamples(meter, samples));
  return loudnessOf(meter).value().truePeakDb;
}

// A tone at a quarter of the rate, its samples at 45 degrees from its
// crests: they read 3 dB below the peak that lies between them.
std::vector<double> interSampleTone(size_t samples, double peak) {
  std::vector<double> tone(samples);
  for (size_t i = 0; i < samples; i++) {
    tone[i] = peak * std::sin(std::numbers::pi / 2 * static_cast<double>(i) + std::numbers::pi / 4);
  }
  return tone;
}

TEST(TruePeakLimiter, HoldsThePeaksBetweenSamplesAtTheCeiling) {
  const double ceiling = std::pow(10.0, -1.1 / 20);
  // A quiet level, then 0.3 s whose samples stay below the ceiling while
  // their true peak is 1.6 dB above full scale.
  std::vector<double> in(2 * kRate, 0.0);
  for (size_t i = 0; i < in.size(); i++) in[i] = 0.1 * std::sin(0.05 * static_cast<double>(i));
  const std::vector<double> burst = interSampleTone(kRate * 3 / 10, 1.2);
  in.insert(in.begin() + kRate / 2, burst.begin(), burst.end());
  ASSERT_LT(*std::ranges::max_element(in), ceiling);
  ASSERT_GT(truePeakDb(in), 1.5);

  for (const size_t block : {size_t{1}, size_t{1000}, size_t{1} << 16}) {
    SCOPED_TRACE(block);
    const std::vector<double> out = limit(in, ceiling, block);
    ASSERT_EQ(out.size(), in.size());
    EXPECT_LE(truePeakDb(out), -1.0);
    // Well before the burst the signal is untouched: the gain comes down
    // over the look-ahead only.
    for (size_t i = 0; i < kRate / 2 - kRate / 100; i++) ASSERT_EQ(out[i], in[i]) << i;
    // Half a second after it, the gain is back within 0.1 dB.
    const size_t after = kRate / 2 + burst.size() + kRate / 2;
    double inPeak = 0, outPeak = 0;
    for (size_t i = after; i < after + 1000; i++) {
      inPeak = std::max(inPeak, std::abs(in[i]));
      outPeak = std::max(outPeak, std::abs(out[i]));
    }
    EXPECT_NEAR(outPeak / inPeak, 1.0, 0.012);
  }
}

TEST(TruePeakLimiter, LeavesASignalBelowTheCeilingAsItIs) {
  const std::vector<double> in = interSampleTone(kRate / 4, 0.5);
  const std::vector<double> out = limit(in, 0.89, 4096);
  ASSERT_EQ(out.size(), in.size());
  for (size_t i = 0; i < in.size(); i++) ASSERT_EQ(out[i], in[i]) << i;
  EXPECT_EQ(limit({}, 0.89, 4096), std::vector<double>{});
}

}  // namespace
}  // namespace dubcast
