#include "cmd/framedeck/similarity.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace framedeck {
namespace {

constexpr uint64_t kPixelMax = 3 * uint64_t{65535};

// Sum of |a[i] - b[i]| over n bytes.
uint64_t sumAbsDiff(const uint8_t* a, const uint8_t* b, size_t n) {
  uint64_t sum = 0;
  size_t i = 0;
#if defined(__SSE2__)
  __m128i acc = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    acc = _mm_add_epi64(acc, _mm_sad_epu8(va, vb));
  }
  sum = static_cast<uint64_t>(_mm_cvtsi128_si64(acc)) +
        static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc)));
#endif
  for (; i < n; i++) sum += absDiff(a[i], b[i]);
  return sum;
}

uint64_t colorDiff(const Image& a, const Image& b) {
  uint64_t diff = 0;
  for (int y = a.bounds.minY; y < a.bounds.maxY; y++) {
    for (int x = a.bounds.minX; x < a.bounds.maxX; x++) {
      const Color16 c1 = colorAt(a, x, y);
      const Color16 c2 = colorAt(b, x, y);
      diff += absDiff(c1.r, c2.r) + absDiff(c1.g, c2.g) + absDiff(c1.b, c2.b);
    }
  }
  return diff;
}

}  // namespace

uint32_t absDiff(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

double similarity(const Image& a, const Image& b) {
  if (a.bounds != b.bounds) return 0;
  const uint64_t pixels = static_cast<uint64_t>(imageWidth(a) * imageHeight(a));
  const uint64_t max = kPixelMax * pixels;
  if (max == 0) return 1;
  // Opaque 8-bit samples widen by 257, so every 16-bit distance is exactly
  // 257 times the 8-bit one: the byte sum gives the same diff, at memory speed.
  const uint64_t diff = a.layout == PixelLayout::Rgb8 && b.layout == PixelLayout::Rgb8
                            ? 257 * sumAbsDiff(a.rgb8.data(), b.rgb8.data(), pixels * 3)
                            : colorDiff(a, b);
  return 1 - static_cast<double>(diff) / static_cast<double>(max);
}

}  // namespace framedeck
