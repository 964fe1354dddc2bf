#include "platform/glyph_samples.h"

#include <algorithm>
#include <cstring>

#include "platform/glyph_levels.h"

#if defined(__x86_64__) || defined(__i386__)
// GCC 12's AVX-512 headers start some results from a deliberately undefined register, which
// its uninitialised-use warnings take for a fault once the intrinsics are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

namespace platform {

namespace {

constexpr uint32_t kMaxBox = 512;  // pixels on a side: 4096 samples
constexpr int kMaxArcs = 32;       // halvings of one curve into pieces running one way
constexpr int kWalkDepth = 16;     // halvings of such a piece across

// a × b / c, rounded or truncated, as the renderer computes them.
int64_t mul_div(int64_t a, int64_t b, int64_t c, bool round) {
  int s = 1;
  if (a < 0) a = -a, s = -s;
  if (b < 0) b = -b, s = -s;
  if (c < 0) c = -c, s = -s;
  const int64_t d = c > 0 ? (a * b + (round ? c >> 1 : 0)) / c : 0x7FFFFFFF;
  return s > 0 ? d : -d;
}

int32_t conic_crossing(const int32_t* c, int32_t e, int32_t step, bool& at) {
  int32_t x0 = c[0], y0 = c[1], x1 = c[2], y1 = c[3], x2 = c[4], y2 = c[5];
  while (y2 - y0 >= step) {
    const int32_t ax = x0 + x1, ay = y0 + y1, bx = x1 + x2, by = y1 + y2;
    const int32_t mx = (ax + bx) >> 2, my = (ay + by) >> 2;
    if (e >= my)
      x0 = mx, y0 = my, x1 = bx >> 1, y1 = by >> 1;
    else
      x1 = ax >> 1, y1 = ay >> 1, x2 = mx, y2 = my;
  }
  at = y0 == e;
  // The product is exact in a double and the divisor less than a step, so the quotient
  // truncates as the integer division would.
  return x0 + int32_t(double(int64_t(x2 - x0) * (e - y0)) / double(y2 - y0));
}

#if defined(__x86_64__) || defined(__i386__)
// Each row's piece is followed down by its heights alone first, which choose the half at
// each halving; the positions then follow the same choices. A row whose piece is less than
// a step high keeps it while the others go on.
constexpr int kMaxHalvings = 32;

struct HalfChoices {
  __m256i second[kMaxHalvings], keep[kMaxHalvings];
};

__attribute__((target("avx2"), always_inline)) inline void choose(__m256i& y0, __m256i& y1, __m256i& y2, __m256i e,
                                                                  __m256i& done, __m256i steps, __m256i& second,
                                                                  __m256i& keep) {
  const __m256i a = _mm256_add_epi32(y0, y1), b = _mm256_add_epi32(y1, y2);
  const __m256i m = _mm256_srai_epi32(_mm256_add_epi32(a, b), 2);
  keep = done;
  second = _mm256_andnot_si256(_mm256_cmpgt_epi32(m, e), _mm256_set1_epi32(-1));  // e >= m
  const __m256i to_second = _mm256_andnot_si256(done, second), to_first = _mm256_andnot_si256(done, _mm256_xor_si256(second, _mm256_set1_epi32(-1)));
  y0 = _mm256_blendv_epi8(y0, m, to_second);
  y2 = _mm256_blendv_epi8(y2, m, to_first);
  y1 = _mm256_blendv_epi8(_mm256_blendv_epi8(_mm256_srai_epi32(a, 1), _mm256_srai_epi32(b, 1), second), y1, done);
  done = _mm256_cmpgt_epi32(steps, _mm256_sub_epi32(y2, y0));
}

__attribute__((target("avx2"), always_inline)) inline void follow(__m256i& x0, __m256i& x1, __m256i& x2, __m256i second,
                                                                  __m256i keep) {
  const __m256i a = _mm256_add_epi32(x0, x1), b = _mm256_add_epi32(x1, x2);
  const __m256i m = _mm256_srai_epi32(_mm256_add_epi32(a, b), 2);
  const __m256i to_second = _mm256_andnot_si256(keep, second), to_first = _mm256_andnot_si256(keep, _mm256_xor_si256(second, _mm256_set1_epi32(-1)));
  x0 = _mm256_blendv_epi8(x0, m, to_second);
  x2 = _mm256_blendv_epi8(x2, m, to_first);
  x1 = _mm256_blendv_epi8(_mm256_blendv_epi8(_mm256_srai_epi32(a, 1), _mm256_srai_epi32(b, 1), second), x1, keep);
}

// Eight rows a register, two registers at a time (a row's halvings depend on each other, the
// rows' do not).
__attribute__((target("avx2"))) bool conic_crossings_avx2(const int32_t* c, int32_t first, int32_t pitch, int n,
                                                          int32_t step, int32_t* xs) {
  const int groups = n > 8 ? 2 : 1;
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), ones = _mm256_set1_epi32(-1);
  const __m256i last = _mm256_set1_epi32(n - 1), steps = _mm256_set1_epi32(step);
  __m256i e[2], y0[2], y1[2], y2[2], done[2];
  HalfChoices choices[2];
  for (int g = 0; g < 2; ++g) {
    const __m256i i = _mm256_min_epi32(_mm256_add_epi32(lane, _mm256_set1_epi32(8 * g)), last);
    e[g] = _mm256_add_epi32(_mm256_set1_epi32(first), _mm256_mullo_epi32(i, _mm256_set1_epi32(pitch)));
    y0[g] = _mm256_set1_epi32(c[1]), y1[g] = _mm256_set1_epi32(c[3]), y2[g] = _mm256_set1_epi32(c[5]);
    done[g] = _mm256_cmpgt_epi32(steps, _mm256_sub_epi32(y2[g], y0[g]));
  }
  int levels = 0;
  if (groups == 2) {
    while (!_mm256_testc_si256(_mm256_and_si256(done[0], done[1]), ones) && levels < kMaxHalvings) {
      choose(y0[0], y1[0], y2[0], e[0], done[0], steps, choices[0].second[levels], choices[0].keep[levels]);
      choose(y0[1], y1[1], y2[1], e[1], done[1], steps, choices[1].second[levels], choices[1].keep[levels]);
      ++levels;
    }
  } else {
    while (!_mm256_testc_si256(done[0], ones) && levels < kMaxHalvings) {
      choose(y0[0], y1[0], y2[0], e[0], done[0], steps, choices[0].second[levels], choices[0].keep[levels]);
      ++levels;
    }
  }
  for (int g = 0; g < groups; ++g) {
    __m256i x0 = _mm256_set1_epi32(c[0]), x1 = _mm256_set1_epi32(c[2]), x2 = _mm256_set1_epi32(c[4]);
    for (int k = 0; k < levels; ++k) follow(x0, x1, x2, choices[g].second[k], choices[g].keep[k]);
    const __m256i dx = _mm256_sub_epi32(x2, x0), de = _mm256_sub_epi32(e[g], y0[g]);
    const __m256i h = _mm256_sub_epi32(y2[g], y0[g]);
    for (int half = 0; half < 2; ++half) {
      const __m128i dx4 = half ? _mm256_extracti128_si256(dx, 1) : _mm256_castsi256_si128(dx);
      const __m128i de4 = half ? _mm256_extracti128_si256(de, 1) : _mm256_castsi256_si128(de);
      const __m128i h4 = half ? _mm256_extracti128_si256(h, 1) : _mm256_castsi256_si128(h);
      const __m128i x4 = half ? _mm256_extracti128_si256(x0, 1) : _mm256_castsi256_si128(x0);
      const __m256d q = _mm256_div_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(dx4), _mm256_cvtepi32_pd(de4)), _mm256_cvtepi32_pd(h4));
      const __m128i r = _mm_add_epi32(x4, _mm256_cvttpd_epi32(q));
      const int k = 8 * g + 4 * half;
      if (k + 4 <= n) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(xs + k), r);
      } else if (k < n) {
        alignas(16) int32_t tail[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(tail), r);
        for (int i = k; i < n; ++i) xs[i] = tail[i - k];
      }
    }
  }
  // Lanes past n repeat the last row, so the last lane of the last group is that row.
  const __m256i at = _mm256_cmpeq_epi32(y0[groups - 1], e[groups - 1]);
  return (_mm256_movemask_ps(_mm256_castsi256_ps(at)) >> 7) & 1;
}

// Sixteen rows a register, Groups registers at a time (a row's halvings depend on each
// other, the rows' do not): with 32 registers and mask registers, the heights and positions
// go down together and a row that is done is simply left out of the moves.
template <int Groups>
__attribute__((target("avx512f"))) bool conic_crossings_avx512(const int32_t* c, int32_t first, int32_t pitch, int n,
                                                              int32_t step, int32_t* xs) {
  const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i steps = _mm512_set1_epi32(step);
  __m512i e[Groups], x0[Groups], y0[Groups], x1[Groups], y1[Groups], x2[Groups], y2[Groups];
  __mmask16 live[Groups];
  for (int g = 0; g < Groups; ++g) {
    const __m512i i = _mm512_min_epi32(_mm512_add_epi32(lane, _mm512_set1_epi32(16 * g)), _mm512_set1_epi32(n - 1));
    e[g] = _mm512_add_epi32(_mm512_set1_epi32(first), _mm512_mullo_epi32(i, _mm512_set1_epi32(pitch)));
    x0[g] = _mm512_set1_epi32(c[0]), y0[g] = _mm512_set1_epi32(c[1]), x1[g] = _mm512_set1_epi32(c[2]);
    y1[g] = _mm512_set1_epi32(c[3]), x2[g] = _mm512_set1_epi32(c[4]), y2[g] = _mm512_set1_epi32(c[5]);
    live[g] = _mm512_cmpge_epi32_mask(_mm512_sub_epi32(y2[g], y0[g]), steps);
  }
  for (;;) {
    __mmask16 any = 0;
    for (int g = 0; g < Groups; ++g) any |= live[g];
    if (!any) break;
    for (int g = 0; g < Groups; ++g) {
      const __m512i ax = _mm512_add_epi32(x0[g], x1[g]), ay = _mm512_add_epi32(y0[g], y1[g]);
      const __m512i bx = _mm512_add_epi32(x1[g], x2[g]), by = _mm512_add_epi32(y1[g], y2[g]);
      const __m512i mx = _mm512_srai_epi32(_mm512_add_epi32(ax, bx), 2);
      const __m512i my = _mm512_srai_epi32(_mm512_add_epi32(ay, by), 2);
      const __mmask16 second = _mm512_mask_cmpge_epi32_mask(live[g], e[g], my), first_half = live[g] & ~second;
      x0[g] = _mm512_mask_mov_epi32(x0[g], second, mx), y0[g] = _mm512_mask_mov_epi32(y0[g], second, my);
      x1[g] = _mm512_mask_mov_epi32(x1[g], second, _mm512_srai_epi32(bx, 1));
      y1[g] = _mm512_mask_mov_epi32(y1[g], second, _mm512_srai_epi32(by, 1));
      x1[g] = _mm512_mask_mov_epi32(x1[g], first_half, _mm512_srai_epi32(ax, 1));
      y1[g] = _mm512_mask_mov_epi32(y1[g], first_half, _mm512_srai_epi32(ay, 1));
      x2[g] = _mm512_mask_mov_epi32(x2[g], first_half, mx), y2[g] = _mm512_mask_mov_epi32(y2[g], first_half, my);
      live[g] = _mm512_mask_cmpge_epi32_mask(live[g], _mm512_sub_epi32(y2[g], y0[g]), steps);
    }
  }
  for (int g = 0; g < Groups; ++g) {
    const __m512i dx = _mm512_sub_epi32(x2[g], x0[g]), de = _mm512_sub_epi32(e[g], y0[g]);
    const __m512i h = _mm512_sub_epi32(y2[g], y0[g]);
    // The chords eight rows at a time, in doubles (exact: see conic_crossing).
    const __m512d lo = _mm512_div_pd(_mm512_mul_pd(_mm512_cvtepi32_pd(_mm512_castsi512_si256(dx)),
                                                   _mm512_cvtepi32_pd(_mm512_castsi512_si256(de))),
                                     _mm512_cvtepi32_pd(_mm512_castsi512_si256(h)));
    const __m512d hi = _mm512_div_pd(_mm512_mul_pd(_mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(dx, 1)),
                                                   _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(de, 1))),
                                     _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(h, 1)));
    const __m512i q =
        _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvttpd_epi32(lo)), _mm512_cvttpd_epi32(hi), 1);
    const int rows = std::min(16, n - 16 * g);
    _mm512_mask_storeu_epi32(xs + 16 * g, __mmask16((1u << rows) - 1), _mm512_add_epi32(x0[g], q));
  }
  // Lanes past n repeat the last row, so the last group's lane of row n - 1 is that row.
  const int last = (n - 1) % 16;
  return (_mm512_cmpeq_epi32_mask(y0[Groups - 1], e[Groups - 1]) >> last) & 1;
}

// The vector forms this processor has: 0 none, 1 AVX2, 2 AVX-512.
int conic_level() {
  static const int level = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) return 2;
    return __builtin_cpu_supports("avx2") ? 1 : 0;
  }();
  return level;
}
#endif

 // The same for a cubic (c: start, two controls, end), one row.
int64_t cubic_crossing(const int64_t* c, int64_t e, int64_t step, bool& at) {
  int64_t x0 = c[0], y0 = c[1], x1 = c[2], y1 = c[3], x2 = c[4], y2 = c[5], x3 = c[6], y3 = c[7];
  while (y3 - y0 >= step) {
    const int64_t ax = x0 + x1, ay = y0 + y1, bx = x1 + x2, by = y1 + y2, cx = x2 + x3, cy = y2 + y3;
    const int64_t mx = (ax + 2 * bx + cx) >> 3, my = (ay + 2 * by + cy) >> 3;
    if (e >= my)
      x0 = mx, y0 = my, x1 = (bx + cx) >> 2, y1 = (by + cy) >> 2, x2 = cx >> 1, y2 = cy >> 1;
    else
      x1 = ax >> 1, y1 = ay >> 1, x2 = (ax + bx) >> 2, y2 = (ay + by) >> 2, x3 = mx, y3 = my;
  }
  at = y0 == e;
  return x0 + (x3 - x0) * (e - y0) / (y3 - y0);
}

// Halves a curve in place, the end first: base[0..degree] becomes base[0..2 × degree],
// its first half on top.
template <typename P>
void split_conic(P* base) {
  base[4] = base[2];
  int64_t a = base[0].x + base[1].x, b = base[1].x + base[2].x;
  base[3].x = b >> 1, base[2].x = (a + b) >> 2, base[1].x = a >> 1;
  a = base[0].y + base[1].y, b = base[1].y + base[2].y;
  base[3].y = b >> 1, base[2].y = (a + b) >> 2, base[1].y = a >> 1;
}

template <typename P>
void split_cubic(P* base) {
  base[6] = base[3];
  for (int64_t P::*v : {&P::x, &P::y}) {
    int64_t a = base[0].*v + base[1].*v, b = base[1].*v + base[2].*v, c = base[2].*v + base[3].*v;
    base[5].*v = c >> 1;
    c += b;
    base[4].*v = c >> 2;
    base[1].*v = a >> 1;
    a += b;
    base[2].*v = a >> 2;
    base[3].*v = (a + c) >> 3;
  }
}

template <int Degree, typename P>
void split(P* base) {
  if constexpr (Degree == 2)
    split_conic(base);
  else
    split_cubic(base);
}

// A line going up from (x1, y1) to (x2, y2), clipped to miny..maxy: the renderer's crossing
// on every row from its start, when that lies on one, or the first above, up to its end; the
// first position rounded and the rest stepped exactly.
struct LineRows {
  int64_t e1 = 0, e2 = -1, x = 0, ix = 0, rx = 0, sign = 0, dy = 0;
  bool from_row = false, to_row = false;  // the first row is the start, the last the end
  bool any = false;                       // false: no row, and the line changes nothing
  LineRows(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t miny, int64_t maxy, int bits) {
    const int64_t prec = int64_t(1) << bits, dx = x2 - x1;
    dy = y2 - y1;
    if (dy <= 0 || y2 < miny || y1 > maxy) return;
    int64_t f1, f2;
    if (y1 < miny) {
      x1 += mul_div(dx, miny - y1, dy, true);
      e1 = miny >> bits, f1 = 0;
    } else {
      e1 = y1 >> bits, f1 = y1 & (prec - 1);
      from_row = f1 == 0;
    }
    if (y2 > maxy)
      e2 = maxy >> bits, f2 = 0;
    else
      e2 = y2 >> bits, f2 = y2 & (prec - 1);
    if (f1 > 0) {
      if (e1 == e2) return;
      x1 += mul_div(dx, prec - f1, dy, true);
      e1 += 1;
    }
    any = true;
    to_row = f2 == 0;
    if (dx > 0)
      ix = mul_div(prec, dx, dy, false), rx = (prec * dx) % dy, sign = 1;
    else
      ix = -mul_div(prec, -dx, dy, false), rx = (prec * -dx) % dy, sign = -1;
    x = x1;
  }
  template <typename F>
  void Run(F&& push) {
    int64_t ax = -dy;
    for (int64_t e = e1; e <= e2; ++e) {
      push(e, x);
      x += ix;
      ax += rx;
      if (ax >= 0) ax -= dy, x += sign;
    }
  }
};

}  // namespace

namespace glyph_levels {

bool conic_crossings_plain(const int32_t* c, int32_t first, int32_t pitch, int n, int32_t step, int32_t* xs) {
  bool at = false;
  for (int i = 0; i < n; ++i) xs[i] = conic_crossing(c, first + pitch * i, step, at);
  return at;
}

int conic_vector_level() {
#if defined(__x86_64__) || defined(__i386__)
  return conic_level();
#else
  return 0;
#endif
}

bool conic_crossings(const int32_t* c, int32_t first, int32_t pitch, int n, int32_t step, int32_t* xs, int level) {
  // The halvings that put every row in the same half are made once for all of them.
  int32_t x0 = c[0], y0 = c[1], x1 = c[2], y1 = c[3], x2 = c[4], y2 = c[5];
  const int32_t last = first + pitch * (n - 1);
  while (y2 - y0 >= step) {
    const int32_t ax = x0 + x1, ay = y0 + y1, bx = x1 + x2, by = y1 + y2;
    const int32_t mx = (ax + bx) >> 2, my = (ay + by) >> 2;
    if (first >= my)
      x0 = mx, y0 = my, x1 = bx >> 1, y1 = by >> 1;
    else if (last < my)
      x1 = ax >> 1, y1 = ay >> 1, x2 = mx, y2 = my;
    else
      break;
  }
  const int32_t piece[6] = {x0, y0, x1, y1, x2, y2};
#if defined(__x86_64__) || defined(__i386__)
  level = std::min(level, conic_level());
  if (level == 2)
    return n > 16 ? conic_crossings_avx512<2>(piece, first, pitch, n, step, xs)
                  : conic_crossings_avx512<1>(piece, first, pitch, n, step, xs);
  if (level == 1) {
    if (n <= 16) return conic_crossings_avx2(piece, first, pitch, n, step, xs);
    conic_crossings_avx2(piece, first, pitch, 16, step, xs);
    return conic_crossings_avx2(piece, first + 16 * pitch, pitch, n - 16, step, xs + 16);
  }
#else
  (void)level;
#endif
  return conic_crossings_plain(piece, first, pitch, n, step, xs);
}

}  // namespace glyph_levels

SampleCounter::Point SampleCounter::At(const FT_Vector& v) const {
  // Eight times the size in the renderer's fixed point, shifted so that sample centres fall
  // on whole values.
  return {int64_t(v.x) * 8 * scale_ - half_, int64_t(v.y) * 8 * scale_ - half_};
}

void SampleCounter::Turn(Direction d) {
  if (dir_ == d) return;
  dir_ = d;
  joint_ = false;
  run_ = 0;
}

inline void SampleCounter::Push(int64_t e, int64_t x) {
  const int32_t row = int32_t(dir_ == kDown ? -(e >> bits_) : e >> bits_);
  const size_t slot = size_t(row) * 2 + size_t(dir_);
  if (counts_[slot] == kMaxPerRow) return void(failed_ = true);
  xs_[slot * kMaxPerRow + counts_[slot]++] = int32_t(x);
  last_row_ = row;
  ++run_;
  if (!contour_pushed_) contour_pushed_ = true, first_dir_ = dir_;
}

// A crossing taken back: it was pushed twice, at the end of one piece and the start of the
// next.
void SampleCounter::Pop() {
  if (run_ == 0) return;
  --run_;
  --counts_[size_t(last_row_) * 2 + size_t(dir_)];
}

void SampleCounter::LineUp(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  const bool down = dir_ == kDown;
  LineRows line(x1, y1, x2, y2, down ? -max_y_ : 0, down ? 0 : max_y_, bits_);
  if (!line.any) return;
  if (line.from_row && joint_) Pop();
  joint_ = line.to_row;
  line.Run([this](int64_t e, int64_t x) { Push(e << bits_, x); });
}

void SampleCounter::LineTo(Point p) {
  if (across_) Across(last_, p);
  if (p.y > last_.y) {
    Turn(kUp);
    LineUp(last_.x, last_.y, p.x, p.y);
  } else if (p.y < last_.y) {
    Turn(kDown);
    LineUp(last_.x, -last_.y, p.x, -p.y);
  }
  last_ = p;
}

// The second sweep, across the columns, for one line: where a span along a column ends
// exactly on a sample row, that sample is set (a flat edge on a sample row sets the whole
// row under it, which the rows' own spans leave out). A line that cannot reach a row, or
// that climbs more than four rows a column, is passed over: it ends a span on a row at
// most once a row, at a point the rows' spans nearly always set too.
void SampleCounter::Across(Point a, Point b) {
  const int64_t lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
  const int64_t from = std::min(a.x, b.x), to = std::max(a.x, b.x);
  if (from == to || Passed(lo, hi, from, to)) return;
  const int64_t max_x = int64_t(cols_ - 1) * prec_;
  const bool down = b.x < a.x;
  // Across, x and y change places, and a line going left comes with its x negated.
  LineRows line(a.y, down ? -a.x : a.x, b.y, down ? -b.x : b.x, down ? -max_x : 0, down ? 0 : max_x, bits_);
  if (!line.any) return;
  line.Run([&](int64_t e, int64_t y) {
    if (Frac(y) != 0 || y < 0 || Trunc(y) >= rows_) return;
    const int64_t col = down ? -e : e;
    bitmap_[size_t(Trunc(y)) * words_ + size_t(col >> 6)] |= uint64_t(1) << (col & 63);
  });
}

template <bool Across>
void SampleCounter::Emit(int64_t e, int64_t x) {
  if constexpr (Across) {
    // Across the columns a crossing counts only on a sample row: its span ends there.
    if (Frac(x) != 0 || x < 0 || Trunc(x) >= rows_) return;
    const int64_t col = across_down_ ? -Trunc(e) : Trunc(e);
    bitmap_[size_t(Trunc(x)) * words_ + size_t(col >> 6)] |= uint64_t(1) << (col & 63);
  } else {
    Push(e, x);
  }
}

// A curve going up in working coordinates, from miny to maxy: its crossing on each row is
// the renderer's, the chord of the piece holding the row after halving the curve until its
// pieces are less than a step high (a start or end on a row is that point).
template <bool Across>
void SampleCounter::CurveUp(int degree, const Point* arc, int64_t miny, int64_t maxy) {
  const int64_t y1 = arc[degree].y, y2 = arc[0].y;
  if (y2 < miny || y1 > maxy) return;
  const int64_t e2 = std::min(Floor(y2), maxy);
  int64_t e;
  bool joint = joint_;
  if (y1 < miny) {
    e = miny;
  } else {
    e = Ceiling(y1);
    if (Frac(y1) == 0) {
      if (joint && !Across) Pop();
      joint = false;
      Emit<Across>(e, arc[degree].x);
      e += prec_;
    }
  }
  const int64_t inner_last = std::min(e2, y2 - 1);
  if (e <= inner_last) {
    int64_t lo = arc[0].x, hi = arc[0].x;
    for (int i = 1; i <= degree; ++i) lo = std::min(lo, arc[i].x), hi = std::max(hi, arc[i].x);
    if (!Across && !ReachesRow(lo, hi)) {
      // No sample point lies between the curve's positions: any of them on its rows fills
      // the same samples as the renderer's, so its chord serves.
      const int64_t x1 = arc[degree].x, dx = arc[0].x - x1, dy = y2 - y1;
      for (; e <= inner_last; e += prec_) Push(e, x1 + int64_t(double(dx * (e - y1)) / double(dy)));
      joint = false;
    } else if (degree == 2) {
      const int32_t c[6] = {int32_t(arc[2].x), int32_t(arc[2].y), int32_t(arc[1].x),
                            int32_t(arc[1].y), int32_t(arc[0].x), int32_t(arc[0].y)};
      int32_t xs[32];
      while (e <= inner_last) {
        const int n = int(std::min<int64_t>(32, (inner_last - e) / prec_ + 1));
        joint = glyph_levels::conic_crossings(c, int32_t(e), int32_t(prec_), n, int32_t(step_), xs, 2);
        for (int i = 0; i < n; ++i, e += prec_) Emit<Across>(e, xs[i]);
      }
    } else {
      const int64_t c[8] = {arc[3].x, arc[3].y, arc[2].x, arc[2].y, arc[1].x, arc[1].y, arc[0].x, arc[0].y};
      for (; e <= inner_last; e += prec_) Emit<Across>(e, cubic_crossing(c, e, step_, joint));
    }
  }
  if (e <= e2 && e == y2) {
    Emit<Across>(e, arc[0].x);
    joint = true;
  }
  if (!Across) joint_ = joint;
}

// Across, a curve running one way is halved as the renderer halves it until its pieces are
// passed over, flat (under an eighth of a row a column) or short; only the pieces not
// passed over are followed column by column.
template <int Degree>
void SampleCounter::AcrossWalk(Point* pieces, int64_t miny, int64_t maxy) {
  Point* arc = pieces;
  do {
    const int64_t y1 = arc[Degree].y, y2 = arc[0].y;
    int64_t lo = arc[0].x, hi = arc[0].x;
    for (int i = 1; i <= Degree; ++i) lo = std::min(lo, arc[i].x), hi = std::max(hi, arc[i].x);
    if (Passed(lo, hi, y1, y2)) {
      arc -= Degree;
      continue;
    }
    if (hi - lo > (y2 - y1) / 8 + 4 && y2 - y1 > 4 * prec_ && arc - pieces < Degree * (kWalkDepth - 2)) {
      split<Degree>(arc);
      arc += Degree;
      continue;
    }
    CurveUp<true>(Degree, arc, miny, maxy);
    arc -= Degree;
  } while (arc >= pieces);
}

// A curve (arc[Degree] its start, arc[0] its end, at the bottom of a stack of 2 × kMaxArcs
// pieces) is halved until each piece runs one way in y (its controls within its ends'
// heights); each such piece that is not flat is walked up or down.
template <int Degree, bool Across>
void SampleCounter::Curve(Point* arcs) {
  const int64_t max = int64_t((Across ? cols_ : rows_) - 1) * prec_;
  Point* arc = arcs;
  do {
    const int64_t y1 = arc[Degree].y, y4 = arc[0].y;
    int64_t cmin = arc[1].y, cmax = arc[1].y;
    if constexpr (Degree == 3) cmin = std::min(cmin, arc[2].y), cmax = std::max(cmax, arc[2].y);
    if (cmin < std::min(y1, y4) || cmax > std::max(y1, y4)) {
      if (arc - arcs >= Degree * (kMaxArcs - 2)) return void(failed_ = true);
      split<Degree>(arc);
      arc += Degree;
      continue;
    }
    if (y1 != y4) {
      Point piece[Degree * kWalkDepth + 1];
      std::copy(arc, arc + Degree + 1, piece);
      const bool down = y4 < y1;
      if (down)
        for (int i = 0; i <= Degree; ++i) piece[i].y = -piece[i].y;
      if constexpr (Across) {
        across_down_ = down;
        AcrossWalk<Degree>(piece, down ? -max : 0, down ? 0 : max);
      } else {
        Turn(down ? kDown : kUp);
        CurveUp<false>(Degree, piece, down ? -max : 0, down ? 0 : max);
      }
    }
    arc -= Degree;
  } while (arc >= arcs && !failed_);
}

void SampleCounter::ConicTo(Point c, Point p) {
  if (c.y == last_.y && p.y == last_.y) {  // flat: a line across
    LineTo(p);
    return;
  }
  Point arcs[2 * kMaxArcs + 1];
  const Point curve[3] = {p, c, last_};
  if (across_) {
    // Across, x and y change places.
    for (int i = 0; i < 3; ++i) arcs[i] = {curve[i].y, curve[i].x};
    if (!Passed(std::min({p.y, c.y, last_.y}), std::max({p.y, c.y, last_.y}), std::min({p.x, c.x, last_.x}),
                std::max({p.x, c.x, last_.x})))
      Curve<2, true>(arcs);
  }
  std::copy(curve, curve + 3, arcs);
  Curve<2, false>(arcs);
  last_ = p;
}

void SampleCounter::CubicTo(Point c1, Point c2, Point p) {
  if (c1.y == last_.y && c2.y == last_.y && p.y == last_.y) {
    LineTo(p);
    return;
  }
  Point arcs[3 * kMaxArcs + 1];
  const Point curve[4] = {p, c2, c1, last_};
  if (across_) {
    for (int i = 0; i < 4; ++i) arcs[i] = {curve[i].y, curve[i].x};
    if (!Passed(std::min({p.y, c1.y, c2.y, last_.y}), std::max({p.y, c1.y, c2.y, last_.y}),
                std::min({p.x, c1.x, c2.x, last_.x}), std::max({p.x, c1.x, c2.x, last_.x})))
      Curve<3, true>(arcs);
  }
  std::copy(curve, curve + 4, arcs);
  Curve<3, false>(arcs);
  last_ = p;
}

// One contour, its points walked as the renderer walks them: a first point off the curve
// starts the contour at the last point or halfway to it, and two off points in a row
// imply the on point halfway between them.
bool SampleCounter::Contour(const FT_Outline& o, int first, int last) {
  const FT_Vector* points = o.points;
  const unsigned char* tags = reinterpret_cast<const unsigned char*>(o.tags);
  int limit = last, point = first;
  Point start = At(points[first]);
  const Point end = At(points[last]);
  if (FT_CURVE_TAG(tags[first]) == FT_CURVE_TAG_CUBIC) return false;
  if (FT_CURVE_TAG(tags[first]) == FT_CURVE_TAG_CONIC) {
    if (FT_CURVE_TAG(tags[last]) == FT_CURVE_TAG_ON) {
      start = end;
      --limit;
    } else {
      start = {(start.x + end.x) / 2, (start.y + end.y) / 2};
    }
    --point;
  }
  last_ = start;
  dir_ = kNone;
  joint_ = false;
  run_ = 0;
  contour_pushed_ = false;
  bool closed = false;
  while (point < limit && !closed && !failed_) {
    const int tag = FT_CURVE_TAG(tags[++point]);
    if (tag == FT_CURVE_TAG_ON) {
      LineTo(At(points[point]));
    } else if (tag == FT_CURVE_TAG_CONIC) {
      Point control = At(points[point]);
      for (;;) {
        if (point >= limit) {
          ConicTo(control, start);
          closed = true;
          break;
        }
        const int next = FT_CURVE_TAG(tags[++point]);
        const Point p = At(points[point]);
        if (next == FT_CURVE_TAG_ON) {
          ConicTo(control, p);
          break;
        }
        if (next != FT_CURVE_TAG_CONIC) return false;
        ConicTo(control, {(control.x + p.x) / 2, (control.y + p.y) / 2});
        control = p;
      }
    } else {
      if (point + 1 > limit || FT_CURVE_TAG(tags[point + 1]) != FT_CURVE_TAG_CUBIC) return false;
      point += 2;
      const Point c1 = At(points[point - 2]), c2 = At(points[point - 1]);
      if (point <= limit) {
        CubicTo(c1, c2, At(points[point]));
      } else {
        CubicTo(c1, c2, start);
        closed = true;
      }
    }
  }
  if (failed_) return false;
  if (!closed) LineTo(start);
  // The contour's last run meets its first at the start: when both go the same way and the
  // start lies on a row, that row's crossing counts once.
  if (dir_ != kNone && contour_pushed_ && first_dir_ == dir_ && Frac(last_.y) == 0 && last_.y >= 0 &&
      last_.y <= max_y_)
    Pop();
  return !failed_;
}

namespace {

// Samples from..to of a sample row.
inline void fill(uint64_t* w, int64_t from, int64_t to) {
  const size_t a = size_t(from >> 6), b = size_t(to >> 6);
  const uint64_t first = ~uint64_t(0) << (from & 63), last = ~uint64_t(0) >> (63 - (to & 63));
  if (a == b) {
    w[a] |= first & last;
    return;
  }
  w[a] |= first;
  for (size_t k = a + 1; k < b; ++k) w[k] = ~uint64_t(0);
  w[b] |= last;
}

// A row's crossings of one way, in order of position: few, so sorted in place.
inline void sort_crossings(int32_t* x, int n) {
  for (int i = 1; i < n; ++i) {
    const int32_t v = x[i];
    int j = i;
    while (j > 0 && x[j - 1] > v) x[j] = x[j - 1], --j;
    x[j] = v;
  }
}

}  // namespace

// Every sample row: its upward crossings paired in order of position with its downward
// ones, each pair filling the samples between (closed at both ends). The counter's fields
// are read into locals once: the bitmap's stores could otherwise be taken to change them.
void SampleCounter::Spans() {
  const int64_t width = cols_, prec = prec_, jitter = jitter_rule_ ? jitter_ : -prec - 1;
  const int bits = bits_;
  const uint16_t* counts = counts_.data();
  int32_t* xs = xs_.data();
  uint64_t* bitmap = bitmap_.data();
  const size_t words = words_;
  for (int32_t row = 0; row < rows_; ++row, counts += 2, xs += 2 * kMaxPerRow, bitmap += words) {
    const int pairs = std::min(counts[0], counts[1]);
    if (pairs == 0) continue;
    int32_t* up = xs;
    int32_t* down = xs + kMaxPerRow;
    sort_crossings(up, counts[0]);
    sort_crossings(down, counts[1]);
    for (int i = 0; i < pairs; ++i) {
      const int64_t x1 = std::min(up[i], down[i]), x2 = std::max(up[i], down[i]);
      int64_t e1 = (x1 + prec - 1) & -prec, e2 = x2 & -prec;
      // Two crossings a hair more than a sample apart set one sample, not two.
      if (x2 - x1 - prec <= jitter && e1 != x1 && e2 != x2) e2 = e1;
      e1 = std::max<int64_t>(e1 >> bits, 0), e2 = std::min<int64_t>(e2 >> bits, width - 1);
      if (e1 <= e2) fill(bitmap, e1, e2);
    }
  }
}

bool SampleCounter::Count(const FT_Outline& o, uint32_t w, uint32_t h, uint8_t* levels) {
  if (w == 0 || h == 0 || w > kMaxBox || h > kMaxBox) return false;
  const bool high = (o.flags & FT_OUTLINE_HIGH_PRECISION) != 0;
  bits_ = high ? 12 : 6;
  prec_ = int64_t(1) << bits_;
  half_ = prec_ >> 1;
  scale_ = prec_ >> 6;
  step_ = high ? 256 : 32;
  jitter_ = high ? 30 : 2;
  const bool ignore_dropouts = (o.flags & FT_OUTLINE_IGNORE_DROPOUTS) != 0;
  jitter_rule_ = !ignore_dropouts;
  across_ = !(o.flags & FT_OUTLINE_SINGLE_PASS) && !ignore_dropouts;
  rows_ = int32_t(h) * 8, cols_ = int32_t(w) * 8;
  max_y_ = int64_t(rows_ - 1) * prec_;
  words_ = (size_t(cols_) + 63) / 64;
  bitmap_.assign(size_t(rows_) * words_, 0);
  counts_.assign(size_t(rows_) * 2, 0);
  if (xs_.size() < counts_.size() * kMaxPerRow) xs_.resize(counts_.size() * kMaxPerRow);
  failed_ = false;
  int first = 0;
  for (int c = 0; c < o.n_contours; ++c) {
    const int last = o.contours[c];
    if (last < first || last >= o.n_points) return false;
    if (!Contour(o, first, last)) return false;
    first = last + 1;
  }
  Spans();
  // Eight sample rows make a pixel row, and a pixel's samples are one byte of each: the
  // bytes' bits are counted eight pixels at a time.
  const uint64_t* bitmap = bitmap_.data();
  const size_t words = words_, rows = size_t(rows_);
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* line = levels + size_t(y) * w;
    for (size_t k = 0; k < words; ++k) {
      uint64_t sum = 0;
      for (size_t r = 0; r < 8; ++r) {
        uint64_t v = bitmap[(rows - 1 - (size_t(y) * 8 + r)) * words + k];
        v -= (v >> 1) & 0x5555555555555555u;
        v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
        sum += (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
      }
      const size_t n = std::min<size_t>(8, w - k * 8);
      for (size_t b = 0; b < n; ++b) line[k * 8 + b] = uint8_t(sum >> (8 * b));
    }
  }
  return true;
}

}  // namespace platform
