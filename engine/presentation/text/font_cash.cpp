#include "engine/presentation/text/font_cash.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/presentation/image/dib_unit.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace {

// One row of the ring: an empty pixel beside ink (a level above 1) left, right, above or
// below becomes 1. padded is the row itself with a blank pixel at either end; row, up and
// down are other rows of the cell. Sixteen pixels a step where the processor has SSE2 (every
// x86-64 one does).
void ring_row(uint8_t* __restrict row, const uint8_t* __restrict padded, const uint8_t* __restrict up,
              const uint8_t* __restrict down, uint32_t n) {
  uint32_t x = 0;
#if defined(__x86_64__)
  const __m128i one = _mm_set1_epi8(1), zero = _mm_setzero_si128();
  for (; x + 16 <= n; x += 16) {
    auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const __m128i cur = load(padded + x + 1);
    const __m128i most = _mm_max_epu8(_mm_max_epu8(load(padded + x), load(padded + x + 2)),
                                      _mm_max_epu8(load(up + x), load(down + x)));
    const __m128i no_ink = _mm_cmpeq_epi8(_mm_subs_epu8(most, one), zero);
    const __m128i ring = _mm_andnot_si128(no_ink, _mm_cmpeq_epi8(cur, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_or_si128(cur, _mm_and_si128(ring, one)));
  }
#endif
  for (; x < n; ++x) {
    const bool ink = (padded[x] > 1) | (padded[x + 2] > 1) | (up[x] > 1) | (down[x] > 1);
    row[x] = uint8_t(padded[x + 1] | (padded[x + 1] == 0 && ink));
  }
}

}  // namespace

TFontCash::TFontCash(platform::Surface* dc) : DC(dc), Font(std::make_unique<TFont>()) {
  Transform = MAT2{ToFixed16(1.0), ToFixed16(0.0), ToFixed16(0.0), ToFixed16(1.0)};
  Index = std::make_unique<tagGLYPHSLOT*[]>(kIndexSize);
  Gamma[0] = 0;
  for (int i = 1; i < 64; ++i) Gamma[i] = uint8_t(64.0 * std::pow(i / 64.0, 0.6) + 0.5);
  Gamma[64] = 63;  // the formula gives 64; ink stays an alpha out of 63
}

TFontCash::~TFontCash() = default;

void TFontCash::SetFont(TFont* font) {
  if (font) Font->Assign(*font);
  platform::Surface measure;
  platform::Surface* dc = DC ? DC : &measure;
  platform::FontHandle previous = dc->SelectObject(Font->Handle());
  platform::get_text_metrics(dc, &Metrics);
  dc->SelectObject(previous);
  Height = Metrics.tmHeight;
  MaxWidth = Metrics.tmMaxCharWidth;
  Rebuild();
}

void TFontCash::SetCapacity(int32_t n) {
  if (n <= 0) return;
  Capacity = n;
  Rebuild();
}

void TFontCash::Rebuild() {
  const size_t cell = CellBytes();
  Pool = std::make_unique<uint8_t[]>(size_t(Capacity) * cell);  // zeroed
  Slots = std::make_unique<tagGLYPHSLOT[]>(size_t(Capacity));
  for (int32_t i = 0; i < Capacity; ++i) {
    tagGLYPHSLOT& s = Slots[i];
    s.Bits = Pool.get() + size_t(i) * cell;
    s.Prev = i > 0 ? &Slots[i - 1] : nullptr;
    s.Next = i + 1 < Capacity ? &Slots[i + 1] : nullptr;
  }
  Head = &Slots[0];
  Tail = &Slots[Capacity - 1];
  ClearIndex();
}

void TFontCash::ClearIndex() { std::fill_n(Index.get(), kIndexSize, nullptr); }

int TFontCash::IndexOf(uint32_t code) {
  code &= 0xFFFF;
  int index = code <= 0x100 ? int(code) : int(code) - 0x8000;
  return index >= 0 && index < kIndexSize ? index : -1;
}

void TFontCash::MoveToHead(tagGLYPHSLOT* slot) {
  if (slot == Head) return;
  // Unlink; the slot is not Head, so it has a Prev.
  slot->Prev->Next = slot->Next;
  if (slot->Next)
    slot->Next->Prev = slot->Prev;
  else
    Tail = slot->Prev;
  slot->Prev = nullptr;
  slot->Next = Head;
  Head->Prev = slot;
  Head = slot;
}

uint8_t* TFontCash::GetGlyph(uint32_t code, platform::Surface* dc, GLYPHMETRICS* metrics) {
  if (!Slots) {  // no SetFont yet: nothing to hold a glyph
    if (metrics) *metrics = GLYPHMETRICS{};
    return nullptr;
  }
  code &= 0xFFFF;
  const int index = IndexOf(code);
  tagGLYPHSLOT* slot = index >= 0 ? Index[index] : nullptr;
  if (slot) {
    MoveToHead(slot);
  } else {
    slot = Tail;
    MoveToHead(slot);
    if (slot->Code != 0) {
      int old = IndexOf(slot->Code);
      if (old >= 0) Index[old] = nullptr;
    }
    RenderGlyph(code, dc, &slot->Glyph, slot->Bits, CellBytes(), MaxWidth, Height);
    // A code outside the table is drawn but not kept.
    slot->Code = index >= 0 ? uint16_t(code) : 0;
    if (index >= 0) Index[index] = slot;
  }
  if (metrics) *metrics = slot->Glyph;
  return slot->Bits;
}

void TFontCash::RenderGlyph(uint32_t code, platform::Surface* dc, GLYPHMETRICS* metrics, uint8_t* cell,
                            size_t cell_bytes, int32_t max_width, int32_t max_height) {
  GLYPHMETRICS gm{};
  uint32_t size = platform::get_glyph_outline(dc, code, GGO_GRAY8_BITMAP, &gm, 0, nullptr, &Transform);
  if (size == GDI_ERROR) {
    if (metrics) *metrics = GLYPHMETRICS{};
    return;
  }
  uint32_t w = gm.gmBlackBoxX, h = gm.gmBlackBoxY;
  if (size > 0) {
    scratch_.resize(size);  // the fetch writes every byte read below
    if (platform::get_glyph_outline(dc, code, GGO_GRAY8_BITMAP, &gm, size, scratch_.data(), &Transform) == GDI_ERROR) {
      if (metrics) *metrics = GLYPHMETRICS{};
      return;
    }
  }
  const uint32_t src_stride = platform::gray8_stride(w);
  if (size == 0 || size_t(src_stride) * h > size) w = h = 0;  // no ink (or a bitmap short of its box)

  // Cut to the cell: the box plus its ring must fit both the given extent and the bytes.
  w = std::min<uint32_t>(w, uint32_t(std::max(max_width, 0)));
  h = std::min<uint32_t>(h, uint32_t(std::max(max_height, 0)));
  auto stride_of = [](uint32_t width) { return size_t((width + 5) & ~3u); };
  while (w > 0 && stride_of(w) * 3 > cell_bytes) --w;
  const size_t rows = cell_bytes / stride_of(w);
  if (rows < 2) {  // not even the ring fits: draw nothing
    if (metrics) *metrics = GLYPHMETRICS{};
    return;
  }
  h = uint32_t(std::min<size_t>(h, rows - 2));
  const size_t stride = stride_of(w);
  const uint32_t cw = w + 2, ch = h + 2;

  std::memset(cell, 0, stride * ch);
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* src = scratch_.data() + size_t(y) * src_stride;
    uint8_t* dst = cell + size_t(y + 1) * stride + 1;
    for (uint32_t x = 0; x < w; ++x) dst[x] = Gamma[std::min<uint8_t>(src[x], 64)];
  }
  // The ring: an empty pixel next to ink (left, right, above, below). Ring values are never
  // taken for ink, so the order of the walk does not matter, and a row can be worked out
  // whole (into ring_row_, without a branch a pixel) from the cell as it stands.
  if (ring_row_.size() < size_t(cw) + 2) ring_row_.assign(size_t(cw) + 2, 0);
  if (empty_row_.size() < size_t(cw)) empty_row_.assign(size_t(cw), 0);
  for (uint32_t y = 0; y < ch; ++y) {
    uint8_t* row = cell + size_t(y) * stride;
    // The rows above and below, or none past the cell's edges. (The row above is
    // row - stride: row[x - stride] would wrap the unsigned index.)
    const uint8_t* up = y > 0 ? row - stride : empty_row_.data();
    const uint8_t* down = y + 1 < ch ? row + stride : empty_row_.data();
    // The row with a blank pixel at either end, so that left and right need no test.
    uint8_t* padded = ring_row_.data();
    std::memcpy(padded + 1, row, cw);
    padded[cw + 1] = 0;
    ring_row(row, padded, up, down, cw);
  }
  gm.gmBlackBoxX = cw;
  gm.gmBlackBoxY = ch;
  if (metrics) *metrics = gm;
}
