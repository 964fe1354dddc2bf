#pragma once
// The blend table's weighted sum in SSE lanes, which the compositor's x86 row routines
// share: for bytes widened to 16-bit lanes, table[a][s] + table[255 - a][d] exactly.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace blit_rows_detail {

// (x + 127) / 255 for x = a × v in 16-bit lanes, exactly, the blend table's rounding:
// ((x + 128) × 257) >> 16 (checked for every product of two bytes).
__attribute__((target("ssse3"))) inline __m128i div255_round(__m128i x) {
  return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// Each lane's (a × s + 127) / 255 + ((255 − a) × d + 127) / 255, for lanes of 0..255.
__attribute__((target("ssse3"))) inline __m128i blend_lanes(__m128i a, __m128i s, __m128i d) {
  return _mm_add_epi16(div255_round(_mm_mullo_epi16(a, s)),
                       div255_round(_mm_mullo_epi16(_mm_sub_epi16(_mm_set1_epi16(255), a), d)));
}

}  // namespace blit_rows_detail

#endif
