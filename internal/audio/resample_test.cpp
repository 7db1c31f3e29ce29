/*
 * Checks that feeding the resampler in blocks gives exactly the samples of a single conversion,
 * including those that come out only at the end.
 */
#include "internal/audio/resample.h"

#include <gtest/gtest.h>

#include <cmath>

namespace audio {
namespace {

TEST(Resampler, BlocksGiveWhatTheWholeGivesToTheLastSample) {
  std::vector<short> tone(22050 * 10);
  for (size_t i = 0; i < tone.size(); i++) {
    tone[i] = static_cast<short>(8000 * std::sin(static_cast<double>(i) * 0.1));
  }
  const auto whole = resample(tone, 22050, 44100);
  ASSERT_TRUE(whole) << whole.error().message;
  // Doubling the rate doubles the count: 220500 samples become 441000, none missing at the end.
  EXPECT_EQ(whole->size(), 2 * tone.size());

  // Neither size divides 220500, so both runs end with a shorter block, of 500 and 7508 samples.
  for (const size_t block : {size_t{1000}, size_t{16384}}) {
    SCOPED_TRACE(block);
    auto resampler = Resampler::create(22050, 44100);
    ASSERT_TRUE(resampler) << resampler.error().message;
    std::vector<float> out;
    for (size_t at = 0; at < tone.size(); at += block) {
      ASSERT_TRUE(
          resampler->add(std::span(tone).subspan(at, std::min(block, tone.size() - at)), out));
    }
    ASSERT_TRUE(resampler->finish(out));
    EXPECT_EQ(out, *whole);
  }
}

}  // namespace
}  // namespace audio
