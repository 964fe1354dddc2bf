/*
 * Places a picture in an area, maps rectangles and points between the two, and scales pixels in
 * two passes. Scale prepares a source index and a weight for each output column and row, then
 * blends two horizontally scaled source rows into each output row. Those rows sit in a two-entry
 * cache, so an enlargement scales a source row once and uses it for several output rows. The row
 * kernels are chosen once by processor and round colours alike, so the choice affects speed and
 * not the colours.
 */
#include "platform/picture_scaler.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define GK_SCALER_X86 1
#endif

namespace platform {

// Fills the full width when the area is no wider in proportion than the picture, otherwise the
// full height; the other side is rounded to nearest by adding half the divisor. A 640x480 picture
// in 1920x1080 takes the height: (1080 * 640 * 2 + 480) / 960 = 1440, so placed is {240, 0, 1680,
// 1080}.
PicturePlacement PicturePlacement::Fit(int32_t pw, int32_t ph, int32_t aw, int32_t ah) {
  PicturePlacement p;
  p.picture_width = pw;
  p.picture_height = ph;
  p.area_width = aw;
  p.area_height = ah;
  if (pw <= 0 || ph <= 0 || aw <= 0 || ah <= 0) return p;
  int32_t w, h;
  // Compared as cross products, so that an exact fit stays exact.
  if (int64_t(aw) * ph <= int64_t(ah) * pw) {
    w = aw;
    h = int32_t((int64_t(aw) * ph * 2 + pw) / (int64_t(pw) * 2));
  } else {
    h = ah;
    w = int32_t((int64_t(ah) * pw * 2 + ph) / (int64_t(ph) * 2));
  }
  // A very flat or narrow picture can round to 0 pixels: 1000x1 in 100x100 gives h = 1200 / 2000 =
  // 0. One pixel is kept so that placed is not empty.
  w = std::clamp(w, 1, aw);
  h = std::clamp(h, 1, ah);
  int32_t x = (aw - w) / 2, y = (ah - h) / 2;
  p.placed = {x, y, x + w, y + h};
  return p;
}

// Lower edges are rounded down and upper edges up, after widening. For a picture 640 wide placed
// 1440 wide, columns 10 to 20 become floor(9 * 2.25) = 20 and ceil(21 * 2.25) = 48, before the
// offset of placed is added.
Rect PicturePlacement::ToArea(const Rect& r) const {
  int32_t w = placed.Width(), h = placed.Height();
  if (w <= 0 || h <= 0 || picture_width <= 0 || picture_height <= 0 || r.Width() <= 0 || r.Height() <= 0) return {};
  // Integer division truncates towards zero, so negative values need their own branch to round
  // down. A rectangle at the left edge gives v = -1, and -1440 / 640 must become -3, not -2.
  auto lo = [](int64_t v, int32_t out, int32_t in) {
    int64_t n = v * out;
    return int32_t(n >= 0 ? n / in : -((-n + in - 1) / in));
  };
  auto hi = [](int64_t v, int32_t out, int32_t in) { return int32_t((v * out + in - 1) / in); };
  Rect a{lo(int64_t(r.left) - 1, w, picture_width), lo(int64_t(r.top) - 1, h, picture_height),
         hi(int64_t(r.right) + 1, w, picture_width), hi(int64_t(r.bottom) + 1, h, picture_height)};
  // The limits 0 to w and 0 to h are relative to the placed picture, so the clamp has to come
  // before its offset is added.
  a.left = std::clamp(a.left, 0, w) + placed.left;
  a.right = std::clamp(a.right, 0, w) + placed.left;
  a.top = std::clamp(a.top, 0, h) + placed.top;
  a.bottom = std::clamp(a.bottom, 0, h) + placed.top;
  return a;
}

bool PicturePlacement::ToPicture(double x, double y, int32_t& px, int32_t& py) const {
  int32_t w = placed.Width(), h = placed.Height();
  if (w <= 0 || h <= 0) {
    px = py = 0;
    return false;
  }
  // floor rather than a plain cast: a point just left of or above the picture becomes -1 and
  // counts as outside, where truncation would put it on pixel 0.
  double fx = std::floor((x - placed.left) * picture_width / w);
  double fy = std::floor((y - placed.top) * picture_height / h);
  bool inside = fx >= 0 && fy >= 0 && fx < picture_width && fy < picture_height;
  px = int32_t(std::clamp(fx, 0.0, double(picture_width - 1)));
  py = int32_t(std::clamp(fy, 0.0, double(picture_height - 1)));
  return inside;
}

namespace {

// Rounded to the nearest value; each 16-bit lane stays below 2^16.
inline uint32_t lerp_pixel(uint32_t a, uint32_t b, uint32_t w) {
  // Red and blue are blended in one multiplication, 16 bits apart. The largest sum, 255 * 256 +
  // 128 = 65408, fits in 16 bits, so blue never carries into red.
  uint32_t rb = (((a & 0x00FF00FFu) * (256 - w) + (b & 0x00FF00FFu) * w + 0x00800080u) >> 8) & 0x00FF00FFu;
  // Green is moved down before the multiplication, and the weights' factor of 256 brings it back
  // to bits 8 to 15, so no final shift is needed.
  uint32_t g = (((a >> 8) & 0x00FF00FFu) * (256 - w) + ((b >> 8) & 0x00FF00FFu) * w + 0x00800080u) & 0xFF00FF00u;
  return rb | g;
}

void lerp_row_plain(const uint32_t* a, const uint32_t* b, uint32_t* out, int32_t n, uint32_t w) {
  for (int32_t i = 0; i < n; ++i) out[i] = lerp_pixel(a[i], b[i], w);
}

#ifdef GK_SCALER_X86
// Sums of 8-bit values weighted by (256 - w) and w stay below 2^16, so 16-bit lanes hold
// them without overflow.
__attribute__((target("sse2"))) void lerp_row_sse2(const uint32_t* a, const uint32_t* b, uint32_t* out, int32_t n,
                                                    uint32_t w) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i wa = _mm_set1_epi16(int16_t(256 - w)), wb = _mm_set1_epi16(int16_t(w));
  const __m128i half = _mm_set1_epi16(128);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    // Bytes are widened to 16-bit lanes by interleaving with zero: lo holds pixels 0 and 1, hi
    // holds 2 and 3, and the pack below puts them back in that order.
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), wa),
                               _mm_mullo_epi16(_mm_unpacklo_epi8(q, zero), wb));
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), wa),
                               _mm_mullo_epi16(_mm_unpackhi_epi8(q, zero), wb));
    __m128i r = _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(lo, half), 8), _mm_srli_epi16(_mm_add_epi16(hi, half), 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_and_si128(r, _mm_set1_epi32(0x00FFFFFF)));
  }
  // At most three pixels remain, and the plain loop does them so that nothing beyond n is read or
  // written.
  lerp_row_plain(a + i, b + i, out + i, n - i, w);
}

__attribute__((target("avx2"))) void lerp_row_avx2(const uint32_t* a, const uint32_t* b, uint32_t* out, int32_t n,
                                                    uint32_t w) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i wa = _mm256_set1_epi16(int16_t(256 - w)), wb = _mm256_set1_epi16(int16_t(w));
  const __m256i mask = _mm256_set1_epi32(0x00FFFFFF);
  const __m256i half = _mm256_set1_epi16(128);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    // Unpacking and packing both work inside each 128-bit half: lo holds pixels 0, 1, 4, 5 and hi
    // holds 2, 3, 6, 7. The pack undoes this split exactly, so no permute is needed.
    __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(p, zero), wa),
                                  _mm256_mullo_epi16(_mm256_unpacklo_epi8(q, zero), wb));
    __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(p, zero), wa),
                                  _mm256_mullo_epi16(_mm256_unpackhi_epi8(q, zero), wb));
    __m256i r = _mm256_packus_epi16(_mm256_srli_epi16(_mm256_add_epi16(lo, half), 8),
                                    _mm256_srli_epi16(_mm256_add_epi16(hi, half), 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_and_si256(r, mask));
  }
  lerp_row_sse2(a + i, b + i, out + i, n - i, w);
}

using LerpRow = void (*)(const uint32_t*, const uint32_t*, uint32_t*, int32_t, uint32_t);
LerpRow pick_lerp_row() { return __builtin_cpu_supports("avx2") ? lerp_row_avx2 : lerp_row_sse2; }
#else
using LerpRow = void (*)(const uint32_t*, const uint32_t*, uint32_t*, int32_t, uint32_t);
LerpRow pick_lerp_row() { return lerp_row_plain; }
#endif

const LerpRow lerp_row = pick_lerp_row();

// One source row scaled across: out[i] between s[index[i]] and s[index[i] + step].
void scale_row_plain(const uint32_t* s, const int32_t* index, const uint16_t* weight, const uint64_t*, uint32_t* out,
                     int32_t n, int32_t step, int32_t) {
  for (int32_t i = 0; i < n; ++i) out[i] = lerp_pixel(s[index[i]], s[index[i] + step], weight[i]);
}

#ifdef GK_SCALER_X86
// Eight pixels at a time with gathers; lanes[] holds each pixel's weight four times, in the
// order the unpacking meets the pixels (0, 1, 4, 5, then 2, 3, 6, 7 of every eight).
__attribute__((target("avx2"))) void scale_row_avx2(const uint32_t* s, const int32_t* index, const uint16_t* weight,
                                                     const uint64_t* lanes, uint32_t* out, int32_t n, int32_t step,
                                                     int32_t width) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i full = _mm256_set1_epi16(256), half = _mm256_set1_epi16(128);
  const __m256i mask = _mm256_set1_epi32(0x00FFFFFF);
  const __m256i one = _mm256_set1_epi32(step);
  const int* base = reinterpret_cast<const int*>(s);
  const int* next = reinterpret_cast<const int*>(s + step);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(index + i));
    __m256i a, b;
    const int32_t first = index[i];
    // The indices never decrease, so index[i + 7] + step is the furthest source pixel needed. One
    // load serves when that lies within eight pixels of first and the load does not run past the
    // row. At double size the first eight indices are 0, 0, 0, 1, 1, 2, 2, 3, which reach only
    // pixel 4.
    if (index[i + 7] + step - first < 8 && first + 8 <= width) {
      // An enlargement: the eight pixels come from eight neighbours, taken by one load and
      // two permutes instead of gathers.
      __m256i near = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + first));
      __m256i offset = _mm256_sub_epi32(at, _mm256_set1_epi32(first));
      a = _mm256_permutevar8x32_epi32(near, offset);
      b = _mm256_permutevar8x32_epi32(near, _mm256_add_epi32(offset, one));
    } else {
      // Gathers fetch pixels at any distance, as a reduction needs, and read only the indexed
      // ones, so they also serve near the end of the row.
      a = _mm256_i32gather_epi32(base, at, 4);
      b = _mm256_i32gather_epi32(next, at, 4);
    }
    __m256i wlo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes + i));
    __m256i whi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes + i + 4));
    __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_sub_epi16(full, wlo)),
                                  _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), wlo));
    __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_sub_epi16(full, whi)),
                                  _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), whi));
    __m256i r = _mm256_packus_epi16(_mm256_srli_epi16(_mm256_add_epi16(lo, half), 8),
                                    _mm256_srli_epi16(_mm256_add_epi16(hi, half), 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_and_si256(r, mask));
  }
  // The plain kernel takes its weights from weight and ignores lanes, so the tail passes none.
  scale_row_plain(s, index + i, weight + i, nullptr, out + i, n - i, step, width);
}

using ScaleRow = void (*)(const uint32_t*, const int32_t*, const uint16_t*, const uint64_t*, uint32_t*, int32_t, int32_t,
                          int32_t);
// Scale reads this too, so that lanes_ is filled only when the kernel that uses it was chosen.
const bool use_gathers = __builtin_cpu_supports("avx2");
const ScaleRow scale_row = use_gathers ? scale_row_avx2 : scale_row_plain;
#else
using ScaleRow = void (*)(const uint32_t*, const int32_t*, const uint16_t*, const uint64_t*, uint32_t*, int32_t, int32_t,
                          int32_t);
const bool use_gathers = false;
const ScaleRow scale_row = scale_row_plain;
#endif

}  // namespace

// The tables depend only on the two sizes, so successive frames of unchanged size reuse them.
void BilinearScaler::Axis::Build(int32_t from_size, int32_t to_size) {
  if (from == from_size && to == to_size) return;
  from = from_size;
  to = to_size;
  index.assign(size_t(to_size), 0);
  weight.assign(size_t(to_size), 0);
  for (int32_t d = 0; d < to_size; ++d) {
    // (d + 0.5) * from / to - 0.5 in 1/256 pixel, rounded.
    int64_t f = ((2 * int64_t(d) + 1) * from_size * 256 + to_size) / (2 * int64_t(to_size)) - 128;
    // Output pixels left of the first source centre take that pixel alone. From 4 pixels to 8, d =
    // 0 gives 64 - 128 = -64, clamped to 0, while d = 1 gives 192 - 128 = 64: index 0, weight 64.
    if (f < 0) f = 0;
    int32_t i = int32_t(f >> 8);
    uint16_t w = uint16_t(f & 255);
    // The last source pixel has no right neighbour, so it is written as the second of the pair
    // before it, with the whole weight. From 4 pixels to 8, d = 7 gives 832, index 3, which
    // becomes index 2 with weight 256. This keeps index + 1 inside the source; a one-pixel source
    // gets index 0 and weight 0.
    if (i >= from_size - 1) {
      i = std::max(from_size - 2, 0);
      w = from_size > 1 ? 256 : 0;
    }
    index[size_t(d)] = i;
    weight[size_t(d)] = w;
  }
}

void BilinearScaler::Scale(const uint32_t* src, int32_t sw, int32_t sh, int32_t src_stride, uint32_t* dst, int32_t dw,
                           int32_t dh, int32_t dst_stride, Rect rect) {
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  rect.left = std::max(rect.left, 0);
  rect.top = std::max(rect.top, 0);
  rect.right = std::min(rect.right, dw);
  rect.bottom = std::min(rect.bottom, dh);
  int32_t n = rect.Width();
  if (n <= 0 || rect.Height() <= 0) return;
  x_.Build(sw, dw);
  y_.Build(sh, dh);
  // The row buffers only grow, so going back to a smaller rectangle does not allocate again.
  for (auto& row : rows_)
    if (row.size() < size_t(n)) row.resize(size_t(n));
  // Rows cached by the previous call may come from another picture or rectangle, so none is
  // carried over.
  row_of_[0] = row_of_[1] = -1;
  // A source one pixel wide has no second column; with step 0 both reads take the same pixel.
  const int32_t step = sw > 1 ? 1 : 0;
  if (use_gathers) {
    // Each pixel's weight in four 16-bit lanes, in the order of the eight-pixel kernel.
    lanes_.resize(size_t(n) + 8);
    static constexpr int kOrder[8] = {0, 1, 4, 5, 2, 3, 6, 7};
    // Only whole groups of eight are filled, matching the kernel's main loop, which leaves the
    // rest to the plain one.
    for (int32_t i = 0; i + 8 <= n; i += 8)
      for (int k = 0; k < 8; ++k) {
        uint64_t w = x_.weight[size_t(rect.left + i + kOrder[k])];
        // One copy for each byte channel of the pixel; a weight of at most 256 stays within its 16
        // bits.
        lanes_[size_t(i + k)] = w | w << 16 | w << 32 | w << 48;
      }
  }
  // Dropping the lower row number also keeps ra valid while rb is made: by then the other slot
  // holds a row below a. Moving from cached rows 5 and 6 to a = 9, row 9 replaces 5 and row 10
  // replaces 6.
  auto scaled_row = [&](int32_t sy) -> const uint32_t* {
    for (int k = 0; k < 2; ++k)
      if (row_of_[k] == sy) return rows_[k].data();
    // Rows are met in increasing order: the older one goes.
    int k = row_of_[0] < row_of_[1] ? 0 : 1;
    const uint32_t* s = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(src) + intptr_t(sy) * src_stride);
    // The tables start at rect.left but hold absolute source columns, so s stays the start of the
    // whole source row.
    scale_row(s, x_.index.data() + rect.left, x_.weight.data() + rect.left, lanes_.data(), rows_[k].data(), n, step, sw);
    row_of_[k] = sy;
    return rows_[k].data();
  };
  const int32_t vstep = sh > 1 ? 1 : 0;
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    int32_t a = y_.index[size_t(y)];
    const uint32_t* ra = scaled_row(a);
    const uint32_t* rb = scaled_row(a + vstep);
    uint32_t* out = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) + intptr_t(y) * dst_stride) + rect.left;
    lerp_row(ra, rb, out, n, y_.weight[size_t(y)]);
  }
}

// Three separate byte reads per pixel need no alignment and do not touch a fourth byte after the
// last pixel.
void bgr24_to_xrgb32(const uint8_t* src, uint32_t* dst, int32_t count) {
  for (int32_t i = 0; i < count; ++i, src += 3) dst[i] = uint32_t(src[0]) | uint32_t(src[1]) << 8 | uint32_t(src[2]) << 16;
}

}  // namespace platform
