// TDIBBox: the per-frame primitives of screen transitions: the cross-fade, the three rule
// wipes, the masked copy and the stretch. A transition calls one of them per frame with a
// changing level; each call recomputes its whole area from its two pictures, so nothing
// accumulates. Every unit is checked against the area it is read at, once per call. Areas
// are walked from their bottom row, so that memory is read and written upwards (rows are
// stored bottom-up).
#include <algorithm>
#include <cstring>

#include "engine/presentation/compositor/blend_lanes_x86.h"
#include "engine/presentation/compositor/dib_box.h"

namespace {

bool colour_unit(const TDIBUnit* u) {
  return u && u->Pixels && u->Width > 0 && u->Height > 0 && (u->BytesPerPixel == 3 || u->BytesPerPixel == 4);
}

// back is addressed at dst's coordinates.
bool back_fits(const TDIBUnit* back, const TDIBUnit* dst) {
  return colour_unit(back) && back->Width == dst->Width && back->Height == dst->Height;
}

// floor(i * num / den) for i = first, first + 1, ... (num >= 0, den > 0), stepped without
// dividing per value.
class ScaleSteps {
 public:
  ScaleSteps(int64_t first, int32_t num, int32_t den)
      : value_(int32_t(first * num / den)), err_(int32_t(first * num % den)), q_(num / den), rem_(num % den), den_(den) {}
  int32_t value() const { return value_; }
  void next() {
    value_ += q_;
    err_ += rem_;
    if (err_ >= den_) err_ -= den_, ++value_;
  }

 private:
  int32_t value_, err_, q_, rem_, den_;
};

inline void copy3(uint8_t* d, const uint8_t* s) { d[0] = s[0], d[1] = s[1], d[2] = s[2]; }

inline void blend3(uint8_t* d, const uint8_t* s, const uint8_t* b, const uint8_t* ts, const uint8_t* tb) {
  d[0] = uint8_t(ts[s[0]] + tb[b[0]]);
  d[1] = uint8_t(ts[s[1]] + tb[b[1]]);
  d[2] = uint8_t(ts[s[2]] + tb[b[2]]);
}

// ---- Rule-wipe rows: 3-byte units throughout, one rule byte per pixel --------------------

// The rule values that take the src pixel: lo..hi, or none.
struct RuleRange {
  bool any;
  uint8_t lo, hi;
};

void select_row_plain(uint8_t* d, const uint8_t* s, const uint8_t* b, const uint8_t* v, int32_t n, RuleRange r) {
  for (int32_t i = 0; i < n; ++i, d += 3, s += 3, b += 3) copy3(d, r.any && v[i] >= r.lo && v[i] <= r.hi ? s : b);
}

// weight[v]: the weight of src for rule value v.
void soft_row_plain(uint8_t* d, const uint8_t* s, const uint8_t* b, const uint8_t* v, int32_t n,
                    const uint8_t* weight, const BlendTableRows& table) {
  for (int32_t i = 0; i < n; ++i, d += 3, s += 3, b += 3) blend3(d, s, b, table[weight[v[i]]], table[255 - weight[v[i]]]);
}

#if defined(__x86_64__) || defined(__i386__)
// Sixteen per-pixel bytes spread over the 48 bytes of sixteen 3-byte pixels.
__attribute__((target("ssse3"))) inline void spread3(__m128i m, __m128i out[3]) {
  out[0] = _mm_shuffle_epi8(m, _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5));
  out[1] = _mm_shuffle_epi8(m, _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10));
  out[2] = _mm_shuffle_epi8(m, _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15));
}

__attribute__((target("ssse3"))) void select_row_ssse3(uint8_t* d, const uint8_t* s, const uint8_t* b,
                                                        const uint8_t* v, int32_t n, RuleRange r) {
  const __m128i lo = _mm_set1_epi8(char(r.lo)), hi = _mm_set1_epi8(char(r.hi));
  int32_t i = 0;
  // Sixteen pixels are 48 bytes of each unit, all inside the run.
  for (; i + 16 <= n; i += 16) {
    const __m128i rv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i));
    const __m128i in = r.any ? _mm_cmpeq_epi8(_mm_max_epu8(_mm_min_epu8(rv, hi), lo), rv) : _mm_setzero_si128();
    __m128i m[3];
    spread3(in, m);
    for (int j = 0; j < 3; ++j) {
      const size_t at = size_t(i) * 3 + size_t(j) * 16;
      const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
      const __m128i bv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + at), _mm_or_si128(_mm_and_si128(m[j], sv), _mm_andnot_si128(m[j], bv)));
    }
  }
  select_row_plain(d + 3 * i, s + 3 * i, b + 3 * i, v + i, n - i, r);
}

// level in -255..255: the weight of rule value v is v + level, saturated to 0..255.
__attribute__((target("ssse3"))) void soft_row_ssse3(uint8_t* d, const uint8_t* s, const uint8_t* b,
                                                      const uint8_t* v, int32_t n, int32_t level,
                                                      const uint8_t* weight, const BlendTableRows& table) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i add = _mm_set1_epi8(char(level > 0 ? level : 0)), sub = _mm_set1_epi8(char(level < 0 ? -level : 0));
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i rv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i));
    __m128i a[3];
    spread3(_mm_subs_epu8(_mm_adds_epu8(rv, add), sub), a);
    for (int j = 0; j < 3; ++j) {
      const size_t at = size_t(i) * 3 + size_t(j) * 16;
      const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
      const __m128i bv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at));
      const __m128i a_lo = _mm_unpacklo_epi8(a[j], zero), a_hi = _mm_unpackhi_epi8(a[j], zero);
      const __m128i r_lo =
          blit_rows_detail::blend_lanes(a_lo, _mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(bv, zero));
      const __m128i r_hi =
          blit_rows_detail::blend_lanes(a_hi, _mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(bv, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + at), _mm_packus_epi16(r_lo, r_hi));
    }
  }
  soft_row_plain(d + 3 * i, s + 3 * i, b + 3 * i, v + i, n - i, weight, table);
}
#endif

// The area of the last clip of src on dst, with back and the rule read at the same place;
// row(d, s, b, v, n) treats one run of n pixels. Mixed formats go pixel by pixel.
template <class Row, class Pixel>
void wipe_rows(TDIBBox& box, TDIBUnit* dst, TDIBUnit* src, TDIBUnit* back, TDIBUnit* rule, Row row, Pixel pixel) {
  if (dst == nullptr) dst = box.Screen;
  if (!colour_unit(dst) || !colour_unit(src) || !back_fits(back, dst)) return;
  if (!box.ClipBlit(dst, src, 0, 0)) return;
  const TClipRect c = src->SrcClip;
  const int32_t w = c.right - c.left;
  if (!TDIBBox::RuleFits(rule, w, c.bottom - c.top)) return;
  const int32_t db = dst->BytesPerPixel, sb = src->BytesPerPixel, bb = back->BytesPerPixel;
  const bool runs = db == 3 && sb == 3 && bb == 3;
  for (int32_t r = c.bottom - 1; r >= c.top; --r) {
    const int32_t y = src->ClipY + r - c.top;
    uint8_t* d = TDIBBox::PixelAddress(dst, src->ClipX, y);
    const uint8_t* s = TDIBBox::PixelAddress(src, c.left, r);
    const uint8_t* b = TDIBBox::PixelAddress(back, src->ClipX, y);
    const uint8_t* v = TDIBBox::PixelAddress(rule, 0, r - c.top);
    if (runs) {
      row(d, s, b, v, w);
      continue;
    }
    for (int32_t i = 0; i < w; ++i, d += db, s += sb, b += bb) pixel(d, s, b, v[i]);
  }
}

void select_rows(TDIBBox& box, TDIBUnit* dst, TDIBUnit* src, TDIBUnit* back, TDIBUnit* rule, RuleRange range) {
  const bool vector = blit_rows_detail::vector_level() >= 1;
  wipe_rows(
      box, dst, src, back, rule,
      [&](uint8_t* d, const uint8_t* s, const uint8_t* b, const uint8_t* v, int32_t n) {
#if defined(__x86_64__) || defined(__i386__)
        if (vector) return select_row_ssse3(d, s, b, v, n, range);
#endif
        (void)vector;
        select_row_plain(d, s, b, v, n, range);
      },
      [&](uint8_t* d, const uint8_t* s, const uint8_t* b, uint8_t v) {
        copy3(d, range.any && v >= range.lo && v <= range.hi ? s : b);
      });
}

}  // namespace

void TDIBBox::BlendFade(TDIBUnit* dst, TDIBUnit* src, TDIBUnit* back, int32_t x, int32_t y, int32_t level,
                        int32_t interlace) {
  dst = Resolve(dst);
  if (!colour_unit(dst) || !colour_unit(src) || !back_fits(back, dst)) return;
  // The level indexes the blend table.
  level = std::clamp(level, 0, 255);
  if (!ClipBlit(dst, src, x, y)) return;
  const TClipRect c = src->SrcClip;
  const int32_t w = c.right - c.left;
  const bool interlaced = interlace == 1 || interlace == 2;
  const int32_t every = interlaced ? 2 : 1;
  const int32_t db = dst->BytesPerPixel, sb = src->BytesPerPixel, bb = back->BytesPerPixel;
  const uint8_t* ts = BlendTable[level];
  const uint8_t* tb = BlendTable[255 - level];
  for (int32_t r = c.bottom - 1; r >= c.top; --r) {
    const int32_t row = src->ClipY + r - c.top;
    const int32_t first = interlaced && (r & 1) ? 1 : 0;
    if (first >= w) continue;
    uint8_t* d = PixelAddress(dst, src->ClipX + first, row);
    const uint8_t* s = PixelAddress(src, c.left + first, r);
    const uint8_t* b = PixelAddress(back, src->ClipX + first, row);
    if (sb == 4) {
      // Per-pixel alpha, scaled by the level.
      for (int32_t i = first; i < w; i += every, d += db * every, s += 4 * every, b += bb * every) {
        const uint8_t e = BlendTable[level][s[3]];  // 0 for alpha 0
        if (e == 0)
          copy3(d, b);
        else
          blend3(d, s, b, BlendTable[e], BlendTable[255 - e]);
      }
      continue;
    }
    // Interlaced rows drop the odd pixel at the end, as the doubled steps cannot reach it.
    const int32_t count = interlaced ? w / 2 : w;
    if (count == 0) continue;
    if (UseMMX)
      BlendRowMMX(s, d, b, sb * every, db * every, bb * every, level, count);
    else
      BlendRowTable(ts, tb, s, d, b, sb * every, db * every, bb * every, count);
  }
}

bool TDIBBox::RuleFits(const TDIBUnit* rule, int32_t width, int32_t height) {
  return rule && rule->Pixels && rule->BytesPerPixel == 1 && rule->Width >= width && rule->Height >= height;
}

void TDIBBox::WipeRuleBelow(TDIBUnit* dst, TDIBUnit* src, TDIBUnit* back, TDIBUnit* rule, int32_t threshold) {
  // v < threshold, unsigned: a threshold of 0 takes no value, one past 255 (or negative) all.
  const uint32_t t = uint32_t(threshold);
  select_rows(*this, dst, src, back, rule, RuleRange{t != 0, 0, uint8_t(t > 255 ? 255 : t - 1)});
}

void TDIBBox::WipeRuleAbove(TDIBUnit* dst, TDIBUnit* src, TDIBUnit* back, TDIBUnit* rule, int32_t threshold) {
  // v > threshold, unsigned: a threshold of 255 or more (or negative) takes no value.
  const uint32_t t = uint32_t(threshold);
  select_rows(*this, dst, src, back, rule, RuleRange{t < 255, uint8_t(t < 255 ? t + 1 : 255), 255});
}

void TDIBBox::WipeRuleSoft(TDIBUnit* dst, TDIBUnit* src, TDIBUnit* back, TDIBUnit* rule, int32_t level) {
  // Past +-255 every weight is already 0 or 255.
  level = std::clamp(level, -255, 255);
  uint8_t weight[256];
  for (int v = 0; v < 256; ++v) weight[v] = uint8_t(std::clamp(v + level, 0, 255));
  const BlendTableRows& table = BlendTable;
  const bool vector = blit_rows_detail::vector_level() >= 1;
  wipe_rows(
      *this, dst, src, back, rule,
      [&](uint8_t* d, const uint8_t* s, const uint8_t* b, const uint8_t* v, int32_t n) {
#if defined(__x86_64__) || defined(__i386__)
        if (vector) return soft_row_ssse3(d, s, b, v, n, level, weight, table);
#endif
        (void)vector;
        soft_row_plain(d, s, b, v, n, weight, table);
      },
      [&](uint8_t* d, const uint8_t* s, const uint8_t* b, uint8_t v) {
        blend3(d, s, b, table[weight[v]], table[255 - weight[v]]);
      });
}

void TDIBBox::CopyMasked(TDIBUnit* dst, TDIBUnit* src, TDIBUnit* mask, int32_t x, int32_t y) {
  dst = Resolve(dst);
  src = Resolve(src);
  mask = Resolve(mask);
  if (src == mask || !colour_unit(dst) || !colour_unit(src) || mask == nullptr || mask->Pixels == nullptr) return;
  if (dst->Width != src->Width || dst->Height != src->Height) return;
  if (!ClipBlit(dst, mask, x, y)) return;
  const TClipRect dc = dst->DstClip, mc = mask->SrcClip;
  const int32_t w = dc.right - dc.left, db = dst->BytesPerPixel, sb = src->BytesPerPixel;
  const bool alpha = mask->BytesPerPixel == 4 && mask->ExtraStep >= 1;
  for (int32_t r = dc.bottom - dc.top - 1; r >= 0; --r) {
    uint8_t* d = PixelAddress(dst, dc.left, dc.top + r);
    const uint8_t* s = PixelAddress(src, dc.left, dc.top + r);
    if (!alpha) {
      RowCopyConvert(d, s, w, db, sb);
      continue;
    }
    const uint8_t* m = PixelAddress(mask, mc.left, mc.top + r);
    for (int32_t i = 0; i < w; ++i, d += db, s += sb, m += 4)
      if (m[3] != 0) copy3(d, s);
  }
}

void TDIBBox::StretchRect(TDIBUnit* dst, int32_t dx, int32_t dy, int32_t dw, int32_t dh, TDIBUnit* src, int32_t sx,
                          int32_t sy, int32_t sw, int32_t sh) {
  dst = Resolve(dst);
  src = Resolve(src);
  if (dst == src || !colour_unit(dst) || !colour_unit(src)) return;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || sx < 0 || sy < 0) return;
  if (int64_t(sx) + sw > src->Width || int64_t(sy) + sh > src->Height) return;
  // The visible part of the destination rectangle.
  const int64_t x0 = std::max<int64_t>(dx, 0), x1 = std::min<int64_t>(int64_t(dx) + dw, dst->Width);
  const int64_t y0 = std::max<int64_t>(dy, 0), y1 = std::min<int64_t>(int64_t(dy) + dh, dst->Height);
  if (x0 >= x1 || y0 >= y1) return;
  if (dst == Screen) dst->AddDirtyBox(int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0));
  const int32_t db = dst->BytesPerPixel, sb = src->BytesPerPixel;
  const int32_t n = int32_t(x1 - x0);
  const size_t row_bytes = size_t(n) * size_t(db);
  // Column i of the rectangle reads source column sx + i * sw / dw: their byte offsets are
  // worked out once. At equal widths, rows of 3-byte units are copied whole.
  const bool own_columns = sw == dw && db == 3 && sb == 3;
  if (!own_columns) {
    if (scaled_columns_.size() < size_t(n)) scaled_columns_.resize(size_t(n));
    ScaleSteps col(x0 - dx, sw, dw);
    for (int32_t i = 0; i < n; ++i, col.next()) scaled_columns_[size_t(i)] = uint32_t(col.value()) * uint32_t(sb);
  }
  const uint32_t* columns = scaled_columns_.data();
  int32_t last_source_row = -1;
  const uint8_t* last_row = nullptr;
  for (int64_t y = y1 - 1; y >= y0; --y) {
    // Rows map from the bottom, as in a bottom-up picture: the rectangle's last row reads
    // the source rectangle's bottom row.
    const int64_t from_bottom = int64_t(dy) + dh - 1 - y;
    const int32_t source_row = src->Height - 1 - int32_t(sy + from_bottom * sh / dh);
    uint8_t* d = PixelAddress(dst, int32_t(x0), int32_t(y));
    if (source_row == last_source_row && db == 3) {
      // Magnified rows repeat: the row already drawn is copied whole (it holds only colour
      // bytes; a 4-byte destination keeps its own fourth bytes).
      RowCopy(d, last_row, row_bytes);
      continue;
    }
    const uint8_t* s = src->GetRow(source_row) + size_t(sx) * size_t(sb);
    if (own_columns) {
      RowCopy(d, s + size_t(x0 - dx) * 3, row_bytes);
    } else {
      uint8_t* p = d;
      for (int32_t i = 0; i < n; ++i, p += db) copy3(p, s + columns[i]);
    }
    last_source_row = source_row;
    last_row = d;
  }
}

void TDIBBox::DrawScaled(TDIBUnit* dst, TDIBUnit* src, int32_t x, int32_t y, int32_t w, int32_t h) {
  dst = Resolve(dst);
  src = Resolve(src);
  if (dst == src || !colour_unit(dst) || !colour_unit(src) || w <= 0 || h <= 0) return;
  if (src->HasAlpha && src->BytesPerPixel != 4) return;
  // Clipped as the scaled copy would be: a unit of w x h placed at (x, y).
  TDIBUnit frame;
  frame.Width = w;
  frame.Height = h;
  if (!ClipBlit(dst, &frame, x, y)) return;
  const TClipRect c = frame.SrcClip;
  const int32_t n = c.right - c.left, sb = src->BytesPerPixel, db = dst->BytesPerPixel;
  // Scaled row r and column j show source row r * Height / h and column j * Width / w,
  // the picks of the scaled copy. At the source's own width the columns are its own, and
  // rows are read in place.
  const bool own_columns = w == src->Width;
  if (!own_columns) {
    if (scaled_row_.size() < size_t(n) * size_t(sb)) scaled_row_.resize(size_t(n) * size_t(sb));
    if (scaled_columns_.size() < size_t(n)) scaled_columns_.resize(size_t(n));
    ScaleSteps col(c.left, src->Width, w);
    for (int32_t j = 0; j < n; ++j, col.next()) scaled_columns_[size_t(j)] = uint32_t(col.value()) * uint32_t(sb);
  }
  const uint32_t* columns = scaled_columns_.data();
  uint8_t* sampled_row = scaled_row_.data();
  const uint8_t* row = nullptr;
  int32_t sampled = -1;
  for (int32_t r = c.bottom - 1; r >= c.top; --r) {
    const int32_t source_row = int32_t(int64_t(r) * src->Height / h);
    if (source_row != sampled) {
      const uint8_t* s = src->GetRow(source_row);
      if (own_columns) {
        row = s + size_t(c.left) * size_t(sb);
      } else {
        if (sb == 3)
          for (int32_t j = 0; j < n; ++j) copy3(sampled_row + size_t(j) * 3, s + columns[j]);
        else
          for (int32_t j = 0; j < n; ++j) std::memcpy(sampled_row + size_t(j) * 4, s + columns[j], 4);
        row = sampled_row;
      }
      sampled = source_row;
    }
    uint8_t* d = PixelAddress(dst, frame.ClipX, frame.ClipY + r - c.top);
    if (src->HasAlpha)
      AlphaRow(d, row, n, db - 3, BlendTable);
    else if (db == sb)
      RowCopy(d, row, size_t(n) * size_t(sb));
    else
      RowCopyConvert(d, row, n, db, sb);
  }
}
