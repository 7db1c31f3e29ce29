/*
 * Copies text into out and replaces the three special characters on the way. appendEscaped
 * alternates between findSpecial, which finds the next one, and a bulk append of the plain stretch
 * before it.
 */
#include "internal/subtitles/escape.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>

namespace subtitles {
namespace {

bool isSpecial(char c) { return c == '&' || c == '<' || c == '>'; }

// Where the next "&", "<" or ">" is, from `from` on; the end when none is:
// sixteen bytes a step, as most text has none.
size_t findSpecial(std::string_view text, size_t from) {
#if defined(__SSE2__)
  const __m128i amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>');
  // Only full blocks are loaded, so no read passes the end of text; the loop below takes the last
  // bytes.
  for (; from + 16 <= text.size(); from += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
    const __m128i hits =
        _mm_or_si128(_mm_cmpeq_epi8(bytes, amp),
                     _mm_or_si128(_mm_cmpeq_epi8(bytes, lt), _mm_cmpeq_epi8(bytes, gt)));
    // Bit n stands for byte n, so the lowest set bit is the first hit: bytes 3 and 9 give 0x208,
    // and 3 is returned.
    if (const int mask = _mm_movemask_epi8(hits); mask != 0)
      return from + std::countr_zero(static_cast<unsigned>(mask));
  }
#endif
  while (from < text.size() && !isSpecial(text[from])) from++;
  return from;
}

}  // namespace

void appendEscaped(std::string& out, std::string_view text) {
  size_t copied = 0;
  for (size_t i = findSpecial(text, 0); i < text.size(); i = findSpecial(text, copied)) {
    out.append(text.data() + copied, i - copied);
    out += text[i] == '&' ? "&amp;" : text[i] == '<' ? "&lt;" : "&gt;";
    copied = i + 1;
  }
  out.append(text.data() + copied, text.size() - copied);
}

}  // namespace subtitles
