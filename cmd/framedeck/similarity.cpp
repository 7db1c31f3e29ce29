/*
 * Scores two images by summing the distances of their RGB bytes, sixteen at a time where SSE2 is
 * available and singly for the remainder, then dividing the total once by the largest possible
 * one.
 */
#include "cmd/framedeck/similarity.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace framedeck {
namespace {

constexpr uint64_t kPixelMax = 3 * uint64_t{255};

// Sum of |a[i] - b[i]| over n bytes.
uint64_t sumAbsDiff(const uint8_t* a, const uint8_t* b, size_t n) {
  uint64_t sum = 0;
  size_t i = 0;
#if defined(__SSE2__)
  __m128i acc = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    // Each 64-bit half receives the sum of eight byte differences, at most 8 * 255 = 2040, so the
    // two halves are added together after the loop.
    acc = _mm_add_epi64(acc, _mm_sad_epu8(va, vb));
  }
  sum = static_cast<uint64_t>(_mm_cvtsi128_si64(acc)) +
        static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc)));
#endif
  for (; i < n; i++) sum += a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
  return sum;
}

}  // namespace

double similarity(const Image& a, const Image& b) {
  if (a.bounds != b.bounds) return 0;
  const uint64_t pixels = static_cast<uint64_t>(imageWidth(a) * imageHeight(a));
  const uint64_t max = kPixelMax * pixels;
  if (max == 0) return 1;
  // Equal bounds let one count serve both buffers, which must each hold three bytes per pixel.
  const uint64_t diff = sumAbsDiff(a.rgb8.data(), b.rgb8.data(), pixels * 3);
  return 1 - static_cast<double>(diff) / static_cast<double>(max);
}

}  // namespace framedeck
