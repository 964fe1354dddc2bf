// Vector forms of the alpha row and the constant-weight row blend, chosen at run time by
// the processor's features. Each stops its wide loads and stores where fewer bytes than
// their width remain in the run, and finishes the tail with the plain form, so that no
// byte past the run is read or written.
#include <cstring>

#include "engine/presentation/compositor/blit_rows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace blit_rows_detail {

int detect_vector_level() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("ssse3")) return 2;
  if (__builtin_cpu_supports("ssse3")) return 1;
  return 0;
}

namespace {

// (x + 127) / 255 for x = a × v in 16-bit lanes, exactly: x / 255 = (x × 0x8081) >> 23.
__attribute__((target("ssse3"))) inline __m128i div255_round(__m128i x) {
  x = _mm_add_epi16(x, _mm_set1_epi16(127));
  return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(int16_t(0x8081))), 7);
}

// Four BGRA source pixels over four destination pixels widened to BGRx: the blended bytes
// (the fourth byte of each pixel is junk).
__attribute__((target("ssse3"))) inline __m128i blend4(__m128i s, __m128i d) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i all = _mm_set1_epi16(255);
  const __m128i spread = _mm_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
  __m128i s_lo = _mm_unpacklo_epi8(s, zero), s_hi = _mm_unpackhi_epi8(s, zero);
  __m128i d_lo = _mm_unpacklo_epi8(d, zero), d_hi = _mm_unpackhi_epi8(d, zero);
  __m128i a_lo = _mm_shuffle_epi8(s, spread);
  __m128i a_hi = _mm_shuffle_epi8(_mm_srli_si128(s, 8), spread);
  __m128i r_lo = _mm_add_epi16(div255_round(_mm_mullo_epi16(a_lo, s_lo)),
                               div255_round(_mm_mullo_epi16(_mm_sub_epi16(all, a_lo), d_lo)));
  __m128i r_hi = _mm_add_epi16(div255_round(_mm_mullo_epi16(a_hi, s_hi)),
                               div255_round(_mm_mullo_epi16(_mm_sub_epi16(all, a_hi), d_hi)));
  // The sum is taken modulo 256, as the table blend's 8-bit add.
  return _mm_packus_epi16(_mm_and_si128(r_lo, all), _mm_and_si128(r_hi, all));
}

}  // namespace

__attribute__((target("ssse3"))) void alpha_row_ssse3(uint8_t* dst, const uint8_t* src, int32_t count,
                                                       int32_t dst_extra, const BlendTableRows& table) {
  const __m128i alpha_bytes = _mm_set1_epi32(int32_t(0xFF000000u));
  int32_t i = 0;
  if (dst_extra == 0) {
    const __m128i widen = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i narrow = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    // 16 destination bytes are loaded for 4 pixels (12 bytes): at least 6 pixels must remain.
    for (; i + 6 <= count; i += 4) {
      __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
      __m128i a = _mm_and_si128(s, alpha_bytes);
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128())) == 0xFFFF) continue;
      uint8_t* d = dst + 3 * i;
      __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
      __m128i r = _mm_movemask_epi8(_mm_cmpeq_epi32(a, alpha_bytes)) == 0xFFFF
                      ? s
                      : blend4(s, _mm_shuffle_epi8(dv, widen));
      // Twelve bytes are stored, not sixteen: a store reaching into the next load would stall
      // it, and those bytes belong to the next pixels.
      r = _mm_shuffle_epi8(r, narrow);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d), r);
      const int32_t last = _mm_cvtsi128_si32(_mm_srli_si128(r, 8));
      std::memcpy(d + 8, &last, 4);
    }
    AlphaRowPlain(dst + 3 * i, src + 4 * i, count - i, 0, table);
    return;
  }
  for (; i + 4 <= count; i += 4) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
    __m128i a = _mm_and_si128(s, alpha_bytes);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_setzero_si128())) == 0xFFFF) continue;
    uint8_t* d = dst + 4 * i;
    __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    __m128i r = _mm_movemask_epi8(_mm_cmpeq_epi32(a, alpha_bytes)) == 0xFFFF ? s : blend4(s, dv);
    // The destination's fourth bytes are stored back unchanged.
    r = _mm_or_si128(_mm_andnot_si128(alpha_bytes, r), _mm_and_si128(dv, alpha_bytes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), r);
  }
  AlphaRowPlain(dst + 4 * i, src + 4 * i, count - i, 1, table);
}

namespace {
// The bytes of the run that a pixel step covers: the last pixel has three.
inline size_t run_bytes(int32_t step, int32_t count) { return size_t(count - 1) * size_t(step) + 3; }

// One byte position k of a stream: is it a colour byte of a step-4 run?
inline bool colour_byte(int32_t step, size_t k) { return step == 3 || (k & 3) != 3; }

void blend_tail(const uint8_t* src, uint8_t* dst, const uint8_t* back, int32_t step, uint32_t level, size_t from,
                size_t n) {
  const uint32_t il = 255 - level;
  for (size_t k = from; k < n; ++k)
    if (colour_byte(step, k)) dst[k] = uint8_t((src[k] * level + back[k] * il) >> 8);
}
}  // namespace

__attribute__((target("sse2"))) void blend_row_sse2(const uint8_t* src, uint8_t* dst, const uint8_t* back,
                                                     int32_t step, int32_t level, int32_t count) {
  const size_t n = run_bytes(step, count);
  const __m128i zero = _mm_setzero_si128();
  const __m128i wl = _mm_set1_epi16(int16_t(level)), wb = _mm_set1_epi16(int16_t(255 - level));
  const __m128i keep = step == 4 ? _mm_set1_epi32(int32_t(0xFF000000u)) : zero;
  size_t k = 0;
  for (; k + 16 <= n; k += 16) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(back + k));
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), wl),
                               _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wb));
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), wl),
                               _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wb));
    __m128i r = _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
    if (step == 4) {
      __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + k));
      r = _mm_or_si128(_mm_andnot_si128(keep, r), _mm_and_si128(d, keep));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), r);
  }
  blend_tail(src, dst, back, step, uint32_t(level), k, n);
}

__attribute__((target("avx2"))) void blend_row_avx2(const uint8_t* src, uint8_t* dst, const uint8_t* back,
                                                     int32_t step, int32_t level, int32_t count) {
  const size_t n = run_bytes(step, count);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i wl = _mm256_set1_epi16(int16_t(level)), wb = _mm256_set1_epi16(int16_t(255 - level));
  const __m256i keep = step == 4 ? _mm256_set1_epi32(int32_t(0xFF000000u)) : zero;
  size_t k = 0;
  for (; k + 32 <= n; k += 32) {
    __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + k));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(back + k));
    // Unpacking and packing both work within 128-bit lanes, so byte order is kept.
    __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), wl),
                                  _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), wb));
    __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), wl),
                                  _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), wb));
    __m256i r = _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
    if (step == 4) {
      __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + k));
      r = _mm256_or_si256(_mm256_andnot_si256(keep, r), _mm256_and_si256(d, keep));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + k), r);
  }
  blend_tail(src, dst, back, step, uint32_t(level), k, n);
}

}  // namespace blit_rows_detail

#else  // no vector forms on this processor

namespace blit_rows_detail {
int detect_vector_level() { return 0; }
void alpha_row_ssse3(uint8_t* dst, const uint8_t* src, int32_t count, int32_t dst_extra, const BlendTableRows& table) {
  AlphaRowPlain(dst, src, count, dst_extra, table);
}
void blend_row_sse2(const uint8_t* src, uint8_t* dst, const uint8_t* back, int32_t step, int32_t level,
                    int32_t count) {
  BlendRowPlain(src, dst, back, step, step, step, level, count);
}
void blend_row_avx2(const uint8_t* src, uint8_t* dst, const uint8_t* back, int32_t step, int32_t level,
                    int32_t count) {
  BlendRowPlain(src, dst, back, step, step, step, level, count);
}
}  // namespace blit_rows_detail

#endif
