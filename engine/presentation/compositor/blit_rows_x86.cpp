// Vector forms of the row copy, the alpha row (and the glyph cell row, which shares its
// loops) and the constant-weight row blend, chosen at run time by the processor's features.
// Each stops its wide loads and stores where fewer
// bytes than their width remain in the run, and finishes the tail with the plain form (the
// copies with one last load and store that ends at the run's last byte), so that no byte
// past the run is read or written.
#include <cstring>

#include "engine/presentation/compositor/blend_lanes_x86.h"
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
// Runs shorter than a vector: the C library's copy, whose small sizes are plain moves.
inline void copy_short(uint8_t* dst, const uint8_t* src, size_t n) { std::memcpy(dst, src, n); }
}  // namespace

// The first and last vectors of the run are loaded before anything is stored and stored
// last, unaligned; between them the stores are aligned to the destination. Four loads go
// ahead of four stores, so that a destination a few bytes past its source (the shifted
// rows of the wave) never waits on its own stores.
__attribute__((target("sse2"))) void row_copy_sse2(uint8_t* dst, const uint8_t* src, size_t n) {
  if (n < 16) return copy_short(dst, src, n);
  const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
  const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + n - 16));
  size_t k = 16 - (reinterpret_cast<uintptr_t>(dst) & 15);
  for (; k + 64 <= n; k += 64) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k + 48));
    _mm_store_si128(reinterpret_cast<__m128i*>(dst + k), a);
    _mm_store_si128(reinterpret_cast<__m128i*>(dst + k + 16), b);
    _mm_store_si128(reinterpret_cast<__m128i*>(dst + k + 32), c);
    _mm_store_si128(reinterpret_cast<__m128i*>(dst + k + 48), d);
  }
  for (; k + 16 <= n; k += 16)
    _mm_store_si128(reinterpret_cast<__m128i*>(dst + k), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), head);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - 16), tail);
}

__attribute__((target("avx2"))) void row_copy_avx2(uint8_t* dst, const uint8_t* src, size_t n) {
  if (n < 32) return row_copy_sse2(dst, src, n);
  const __m256i head = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
  const __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + n - 32));
  size_t k = 32 - (reinterpret_cast<uintptr_t>(dst) & 31);
  for (; k + 128 <= n; k += 128) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + k));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + k + 32));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + k + 64));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + k + 96));
    _mm256_store_si256(reinterpret_cast<__m256i*>(dst + k), a);
    _mm256_store_si256(reinterpret_cast<__m256i*>(dst + k + 32), b);
    _mm256_store_si256(reinterpret_cast<__m256i*>(dst + k + 64), c);
    _mm256_store_si256(reinterpret_cast<__m256i*>(dst + k + 96), d);
  }
  for (; k + 32 <= n; k += 32)
    _mm256_store_si256(reinterpret_cast<__m256i*>(dst + k),
                       _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + k)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), head);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + n - 32), tail);
}

namespace {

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
  __m128i r_lo = blend_lanes(a_lo, s_lo, d_lo);
  __m128i r_hi = blend_lanes(a_hi, s_hi, d_hi);
  // The sum is taken modulo 256, as the table blend's 8-bit add.
  return _mm_packus_epi16(_mm_and_si128(r_lo, all), _mm_and_si128(r_hi, all));
}

}  // namespace

namespace {

// Sources of BGRA pixel groups for the alpha rows' loops: the pixels of a BGRA run, or a
// glyph cell's levels made into them (CellRow). Ink marks the fourth byte of a 4-byte
// destination 255 under every pixel of non-zero alpha; pixels leave it as it was.
struct FromPixels {
  static constexpr bool kMarks = false;
  const uint8_t* src;
  __attribute__((target("ssse3"))) __m128i Four(int32_t i) const {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
  }
  __attribute__((target("avx2"))) __m256i Eight(int32_t i) const {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * i));
  }
};

template <CellInk M>
struct FromLevels {
  static constexpr bool kMarks = true;
  const uint8_t* levels;
  uint32_t ink, ring;  // B, G, R and a zero byte
  // Body: ink at alpha 4 x min(level, 63) where the level is above 1; Shadow: solid ink
  // there; TwoColour: the body, and solid ring colour at level 1. Alpha 0 keeps the
  // destination and 255 copies the colour, as the table's sums do.
  __attribute__((target("ssse3"))) __m128i Four(int32_t i) const {
    int32_t four;
    std::memcpy(&four, levels + i, 4);
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_set1_epi32(int32_t(0xFF000000u));
    const __m128i ink4 = _mm_set1_epi32(int32_t(ink));
    const __m128i v8 = _mm_cvtsi32_si128(four);
    const __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(v8, zero), zero);
    const __m128i inked = _mm_cmpgt_epi32(v, _mm_set1_epi32(1));
    if constexpr (M == CellInk::Shadow) return _mm_or_si128(ink4, _mm_and_si128(inked, top));
    const __m128i m = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_min_epu8(v8, _mm_set1_epi8(63)), zero), zero);
    __m128i a = _mm_and_si128(_mm_slli_epi32(m, 26), inked);
    if constexpr (M == CellInk::Body) return _mm_or_si128(ink4, a);
    const __m128i ringed = _mm_cmpeq_epi32(v, _mm_set1_epi32(1));
    const __m128i colour =
        _mm_or_si128(_mm_and_si128(ringed, _mm_set1_epi32(int32_t(ring))), _mm_andnot_si128(ringed, ink4));
    return _mm_or_si128(colour, _mm_or_si128(a, _mm_and_si128(ringed, top)));
  }
  __attribute__((target("avx2"))) __m256i Eight(int32_t i) const {
    const __m256i top = _mm256_set1_epi32(int32_t(0xFF000000u));
    const __m256i ink8 = _mm256_set1_epi32(int32_t(ink));
    const __m256i v = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(levels + i)));
    const __m256i inked = _mm256_cmpgt_epi32(v, _mm256_set1_epi32(1));
    if constexpr (M == CellInk::Shadow) return _mm256_or_si256(ink8, _mm256_and_si256(inked, top));
    const __m256i a =
        _mm256_and_si256(_mm256_slli_epi32(_mm256_min_epi32(v, _mm256_set1_epi32(63)), 26), inked);
    if constexpr (M == CellInk::Body) return _mm256_or_si256(ink8, a);
    const __m256i ringed = _mm256_cmpeq_epi32(v, _mm256_set1_epi32(1));
    const __m256i colour = _mm256_blendv_epi8(ink8, _mm256_set1_epi32(int32_t(ring)), ringed);
    return _mm256_or_si256(colour, _mm256_or_si256(a, _mm256_and_si256(ringed, top)));
  }
};

// Four pixels at a time from pixel i on; returns where it stopped (the plain form's part).
template <class Source>
__attribute__((target("ssse3"))) int32_t alpha_groups_ssse3(uint8_t* dst, const Source& source, int32_t i,
                                                            int32_t count, int32_t dst_extra) {
  const __m128i alpha_bytes = _mm_set1_epi32(int32_t(0xFF000000u));
  if (dst_extra == 0) {
    const __m128i widen = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i narrow = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    // 16 destination bytes are loaded for 4 pixels (12 bytes): at least 6 pixels must remain.
    for (; i + 6 <= count; i += 4) {
      __m128i s = source.Four(i);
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
    return i;
  }
  for (; i + 4 <= count; i += 4) {
    __m128i s = source.Four(i);
    __m128i a = _mm_and_si128(s, alpha_bytes);
    const __m128i clear = _mm_cmpeq_epi32(a, _mm_setzero_si128());
    if (_mm_movemask_epi8(clear) == 0xFFFF) continue;
    uint8_t* d = dst + 4 * i;
    __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    __m128i r = _mm_movemask_epi8(_mm_cmpeq_epi32(a, alpha_bytes)) == 0xFFFF ? s : blend4(s, dv);
    // The destination's fourth bytes are stored back unchanged, or marked.
    r = _mm_or_si128(_mm_andnot_si128(alpha_bytes, r), _mm_and_si128(dv, alpha_bytes));
    if constexpr (Source::kMarks) r = _mm_or_si128(r, _mm_andnot_si128(clear, alpha_bytes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), r);
  }
  return i;
}

}  // namespace

__attribute__((target("ssse3"))) void alpha_row_ssse3(uint8_t* dst, const uint8_t* src, int32_t count,
                                                       int32_t dst_extra, const BlendTableRows& table) {
  const int32_t i = alpha_groups_ssse3(dst, FromPixels{src}, 0, count, dst_extra);
  AlphaRowPlain(dst + (3 + dst_extra) * i, src + 4 * i, count - i, dst_extra, table);
}

namespace {

// (x + 127) / 255 for x = a × v in 16-bit lanes, exactly: ((x + 128) × 257) >> 16 (checked
// for every product of two bytes).
__attribute__((target("avx2"))) inline __m256i div255_round8(__m256i x) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

// Eight BGRA source pixels over eight destination pixels in BGRx, four to a 128-bit lane:
// the blended bytes, the fourth byte of each pixel junk. The two rounded terms never add up
// past 255 (the largest is BlendTable[a][255] + BlendTable[255 - a][255] = 255), so the
// saturating pack keeps the table's sum exactly.
__attribute__((target("avx2"))) inline __m256i blend8(__m256i s, __m256i d) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i all = _mm256_set1_epi16(255);
  const __m256i spread_lo = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1, 3, -1, 3, -1, 3,
                                             -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
  const __m256i spread_hi = _mm256_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1, 11, -1,
                                             11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
  const __m256i a_lo = _mm256_shuffle_epi8(s, spread_lo), a_hi = _mm256_shuffle_epi8(s, spread_hi);
  // 255 - a, as a xor in lanes that hold at most 255.
  const __m256i r_lo =
      _mm256_add_epi16(div255_round8(_mm256_mullo_epi16(a_lo, _mm256_unpacklo_epi8(s, zero))),
                       div255_round8(_mm256_mullo_epi16(_mm256_xor_si256(all, a_lo), _mm256_unpacklo_epi8(d, zero))));
  const __m256i r_hi =
      _mm256_add_epi16(div255_round8(_mm256_mullo_epi16(a_hi, _mm256_unpackhi_epi8(s, zero))),
                       div255_round8(_mm256_mullo_epi16(_mm256_xor_si256(all, a_hi), _mm256_unpackhi_epi8(d, zero))));
  return _mm256_packus_epi16(r_lo, r_hi);
}

// Eight 3-byte pixels at d widened to BGRx: the 24 bytes are loaded as bytes 0..15 and
// 8..23, so that the second lane holds pixels 4..7 at its bytes 4..15; each lane then widens
// its own four.
__attribute__((target("avx2"))) inline __m256i load_group3(const uint8_t* d) {
  const __m256i widen = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 4, 5, 6, -1, 7, 8, 9, -1,
                                         10, 11, 12, -1, 13, 14, 15, -1);
  const __m256i dv =
      _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d))),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 8)), 1);
  return _mm256_shuffle_epi8(dv, widen);
}

// Eight BGRx pixels stored as 3-byte pixels at d. Exactly 24 bytes are stored: a store
// reaching into the next group's load would stall it, and those bytes belong to the next
// pixels.
__attribute__((target("avx2"))) inline void store_group3(uint8_t* d, __m256i r) {
  const __m256i narrow = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8,
                                          9, 10, 12, 13, 14, -1, -1, -1, -1);
  r = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(r, narrow), _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(r));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 16), _mm256_extracti128_si256(r, 1));
}

// Eight pixels at a time from pixel i on; a group whose alphas are all 0 is skipped without
// touching the destination, one whose alphas are all 255 is copied without blending.
// Returns where it stopped (the four-pixel form's part).
template <class Source>
__attribute__((target("avx2"))) int32_t alpha_groups_avx2(uint8_t* dst, const Source& source, int32_t i,
                                                          int32_t count, int32_t dst_extra) {
  const __m256i alpha_bytes = _mm256_set1_epi32(int32_t(0xFF000000u));
  const __m256i zero = _mm256_setzero_si256();
  if (dst_extra == 0) {
    for (; i + 8 <= count; i += 8) {
      const __m256i s = source.Eight(i);
      const __m256i a = _mm256_and_si256(s, alpha_bytes);
      if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, zero)) == -1) continue;
      uint8_t* d = dst + 3 * i;
      store_group3(d, _mm256_testc_si256(s, alpha_bytes) ? s : blend8(s, load_group3(d)));
    }
    return i;
  }
  for (; i + 8 <= count; i += 8) {
    const __m256i s = source.Eight(i);
    const __m256i a = _mm256_and_si256(s, alpha_bytes);
    const __m256i clear = _mm256_cmpeq_epi32(a, zero);
    if (_mm256_movemask_epi8(clear) == -1) continue;
    uint8_t* d = dst + 4 * i;
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
    const __m256i r = _mm256_testc_si256(s, alpha_bytes) ? s : blend8(s, dv);
    // The destination's fourth bytes are stored back unchanged, or marked.
    __m256i out = _mm256_blendv_epi8(r, dv, alpha_bytes);
    if constexpr (Source::kMarks) out = _mm256_or_si256(out, _mm256_andnot_si256(clear, alpha_bytes));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), out);
  }
  return i;
}

uint32_t colour_word(const uint8_t* bgr) { return uint32_t(bgr[0]) | uint32_t(bgr[1]) << 8 | uint32_t(bgr[2]) << 16; }

}  // namespace

__attribute__((target("avx2"))) void alpha_row_avx2(uint8_t* dst, const uint8_t* src, int32_t count,
                                                     int32_t dst_extra, const BlendTableRows& table) {
  const int32_t i = alpha_groups_avx2(dst, FromPixels{src}, 0, count, dst_extra);
  alpha_row_ssse3(dst + (3 + dst_extra) * i, src + 4 * i, count - i, dst_extra, table);
}

// A cell row: the alpha rows' loops over its levels, the plain form for the last pixels.
template <CellInk M>
__attribute__((target("ssse3"))) void cell_row_ssse3(uint8_t* dst, const uint8_t* levels, int32_t count,
                                                      int32_t dst_extra, const uint8_t* ink, const uint8_t* ring,
                                                      const BlendTableRows& table) {
  const FromLevels<M> source{levels, colour_word(ink), colour_word(ring)};
  const int32_t i = alpha_groups_ssse3(dst, source, 0, count, dst_extra);
  CellRowPlain(dst + (3 + dst_extra) * i, levels + i, count - i, 3 + dst_extra, M, ink, ring, table);
}

using CellRowFn = void (*)(uint8_t*, const uint8_t*, int32_t, int32_t, const uint8_t*, const uint8_t*,
                           const BlendTableRows&);
constexpr CellRowFn kCellRowsSsse3[3] = {cell_row_ssse3<CellInk::Body>, cell_row_ssse3<CellInk::Shadow>,
                                         cell_row_ssse3<CellInk::TwoColour>};

// Eight pixels of a cell row at d, blended whatever their alphas (weight 0 and 255 come out
// as the destination and the colour): glyph shapes make a branch on them unpredictable.
// Returns them ready to store (store_cell_group).
template <bool kFour>
__attribute__((target("avx2"))) inline __m256i cell_group_avx2(__m256i s, const uint8_t* d) {
  if constexpr (kFour) {
    const __m256i alpha_bytes = _mm256_set1_epi32(int32_t(0xFF000000u));
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
    const __m256i clear = _mm256_cmpeq_epi32(_mm256_and_si256(s, alpha_bytes), _mm256_setzero_si256());
    return _mm256_or_si256(_mm256_blendv_epi8(blend8(s, dv), dv, alpha_bytes), _mm256_andnot_si256(clear, alpha_bytes));
  } else {
    return blend8(s, load_group3(d));
  }
}

template <bool kFour>
__attribute__((target("avx2"))) inline void store_cell_group(uint8_t* d, __m256i r) {
  if constexpr (kFour)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), r);
  else
    store_group3(d, r);
}

// A whole cell, eight pixels a step. A row's last eight pixels are blended from the
// destination as it was, before the row's other groups are stored, and stored last: where
// they overlap the group before, they rewrite the same bytes, so that no row has a tail.
// Rows under eight pixels go to the four-pixel form.
template <CellInk M, bool kFour>
__attribute__((target("avx2"))) void cell_rows_avx2(uint8_t* dst, intptr_t dst_stride, const uint8_t* levels,
                                                     size_t level_stride, int32_t width, int32_t height,
                                                     const uint8_t* ink, const uint8_t* ring,
                                                     const BlendTableRows& table) {
  constexpr int32_t kBytes = kFour ? 4 : 3;
  const uint32_t ink_word = colour_word(ink), ring_word = colour_word(ring);
  for (int32_t r = 0; r < height; ++r, dst += dst_stride, levels += level_stride) {
    if (width < 8) {
      cell_row_ssse3<M>(dst, levels, width, kBytes - 3, ink, ring, table);
      continue;
    }
    const FromLevels<M> source{levels, ink_word, ring_word};
    const int32_t last = width - 8;
    const __m256i tail = cell_group_avx2<kFour>(source.Eight(last), dst + kBytes * last);
    for (int32_t i = 0; i < last; i += 8)
      store_cell_group<kFour>(dst + kBytes * i, cell_group_avx2<kFour>(source.Eight(i), dst + kBytes * i));
    store_cell_group<kFour>(dst + kBytes * last, tail);
  }
}

void cell_rows_vector(int level, uint8_t* dst, intptr_t dst_stride, const uint8_t* levels, size_t level_stride,
                      int32_t width, int32_t height, int32_t dst_extra, CellInk mode, const uint8_t* ink,
                      const uint8_t* ring, const BlendTableRows& table) {
  if (level < 2) {
    for (int32_t r = 0; r < height; ++r)
      kCellRowsSsse3[int(mode)](dst + r * dst_stride, levels + size_t(r) * level_stride, width, dst_extra, ink, ring,
                                table);
    return;
  }
  using Rows = void (*)(uint8_t*, intptr_t, const uint8_t*, size_t, int32_t, int32_t, const uint8_t*, const uint8_t*,
                        const BlendTableRows&);
  static constexpr Rows kRows[2][3] = {
      {cell_rows_avx2<CellInk::Body, false>, cell_rows_avx2<CellInk::Shadow, false>,
       cell_rows_avx2<CellInk::TwoColour, false>},
      {cell_rows_avx2<CellInk::Body, true>, cell_rows_avx2<CellInk::Shadow, true>,
       cell_rows_avx2<CellInk::TwoColour, true>}};
  kRows[dst_extra != 0][int(mode)](dst, dst_stride, levels, level_stride, width, height, ink, ring, table);
}

namespace {
// The bytes of the run that a pixel step covers: the last pixel has three.
inline size_t run_bytes(int32_t step, int32_t count) { return size_t(count - 1) * size_t(step) + 3; }

// One byte position k of a stream: is it a colour byte of a pixel the run treats? Steps 6
// and 8 are the interlaced runs of 3- and 4-byte pixels, every other pixel.
inline bool colour_byte(int32_t step, size_t k) { return step == 3 || k % size_t(step) < 3; }

void blend_tail(const uint8_t* src, uint8_t* dst, const uint8_t* back, int32_t step, uint32_t level, size_t from,
                size_t n) {
  const uint32_t il = 255 - level;
  for (size_t k = from; k < n; ++k)
    if (colour_byte(step, k)) dst[k] = uint8_t((src[k] * level + back[k] * il) >> 8);
}

// The bytes a vector of width bytes at byte k of a stream must leave as they are, 0xFF
// each: the pattern repeats every step bytes, so three vectors in a row cover its phases
// for every step (3 × 16 and 3 × 32 are multiples of 3, 4, 6 and 8).
template <size_t Width>
struct KeepMasks {
  alignas(32) uint8_t bytes[3][Width];
  explicit KeepMasks(int32_t step) {
    for (size_t v = 0; v < 3; ++v)
      for (size_t b = 0; b < Width; ++b) bytes[v][b] = colour_byte(step, v * Width + b) ? 0 : 0xFF;
  }
};
}  // namespace

__attribute__((target("sse2"))) void blend_row_sse2(const uint8_t* src, uint8_t* dst, const uint8_t* back,
                                                     int32_t step, int32_t level, int32_t count) {
  const size_t n = run_bytes(step, count);
  const __m128i zero = _mm_setzero_si128();
  const __m128i wl = _mm_set1_epi16(int16_t(level)), wb = _mm_set1_epi16(int16_t(255 - level));
  const KeepMasks<16> masks(step);
  const bool keeps = step != 3;
  size_t k = 0;
  for (size_t phase = 0; k + 16 <= n; k += 16, phase = phase == 2 ? 0 : phase + 1) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(back + k));
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), wl),
                               _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wb));
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), wl),
                               _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wb));
    __m128i r = _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
    if (keeps) {
      // Bytes between the treated ones are stored back as they were.
      const __m128i keep = _mm_load_si128(reinterpret_cast<const __m128i*>(masks.bytes[phase]));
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
  const KeepMasks<32> masks(step);
  const bool keeps = step != 3;
  size_t k = 0;
  for (size_t phase = 0; k + 32 <= n; k += 32, phase = phase == 2 ? 0 : phase + 1) {
    __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + k));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(back + k));
    // Unpacking and packing both work within 128-bit lanes, so byte order is kept.
    __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), wl),
                                  _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), wb));
    __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), wl),
                                  _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), wb));
    __m256i r = _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
    if (keeps) {
      const __m256i keep = _mm256_load_si256(reinterpret_cast<const __m256i*>(masks.bytes[phase]));
      __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + k));
      r = _mm256_blendv_epi8(r, d, keep);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + k), r);
  }
  blend_tail(src, dst, back, step, uint32_t(level), k, n);
}

}  // namespace blit_rows_detail

#else  // no vector forms on this processor

namespace blit_rows_detail {
int detect_vector_level() { return 0; }
void row_copy_sse2(uint8_t* dst, const uint8_t* src, size_t n) { std::memcpy(dst, src, n); }
void row_copy_avx2(uint8_t* dst, const uint8_t* src, size_t n) { std::memcpy(dst, src, n); }
void alpha_row_ssse3(uint8_t* dst, const uint8_t* src, int32_t count, int32_t dst_extra, const BlendTableRows& table) {
  AlphaRowPlain(dst, src, count, dst_extra, table);
}
void alpha_row_avx2(uint8_t* dst, const uint8_t* src, int32_t count, int32_t dst_extra, const BlendTableRows& table) {
  AlphaRowPlain(dst, src, count, dst_extra, table);
}
void cell_rows_vector(int, uint8_t* dst, intptr_t dst_stride, const uint8_t* levels, size_t level_stride,
                      int32_t width, int32_t height, int32_t dst_extra, CellInk mode, const uint8_t* ink,
                      const uint8_t* ring, const BlendTableRows& table) {
  for (int32_t r = 0; r < height; ++r)
    CellRowPlain(dst + r * dst_stride, levels + size_t(r) * level_stride, width, 3 + dst_extra, mode, ink, ring, table);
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
