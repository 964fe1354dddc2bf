// Sprite cells and patterns: 8-bit cells drawn through their own colour table with index 0
// transparent (unless the entry is opaque), 32-bit cells blended by their alpha; erased
// again from a backdrop unit; hit-tested by their rectangles.
#include <algorithm>

#include "engine/presentation/sprite/bal.h"
#include "engine/presentation/compositor/dib_box.h"

namespace {

// The part of a cell bitmap of size w x h placed at (left, top) that lies inside a unit.
// Cells are never cut at the left or top: one that starts outside is not drawn at all.
struct CellArea {
  int32_t w = 0, h = 0;
};

bool cell_area(const TDIBUnit* unit, int32_t left, int32_t top, int32_t w, int32_t h, CellArea& area) {
  if (!unit || !unit->Pixels || left < 0 || top < 0 || left >= unit->Width || top >= unit->Height) return false;
  area.w = std::min(w, unit->Width - left);
  area.h = std::min(h, unit->Height - top);
  return true;
}

// Cells write three colour bytes per pixel: units of fewer bytes cannot take them.
bool colour_unit(const TDIBUnit* unit) { return unit && unit->BytesPerPixel >= 3; }

int32_t stride8(int32_t width) { return (width + 3) & ~3; }

// A cell's top-left: its place plus the bitmap's offset. Places far outside any unit are
// pulled in to a bound that is still outside, so that the edges computed from them stay
// in range.
int32_t place(int32_t at, int16_t offset) {
  constexpr int64_t kFar = int64_t(1) << 24;
  return int32_t(std::clamp(int64_t(at) + offset, -kFar, kFar));
}

// A cell bitmap placed at (x, y): where its top-left lands and where its data are.
struct PlacedCell {
  const TDBLEntry* entry = nullptr;
  int32_t left = 0, top = 0, w = 0, h = 0;
  const uint8_t* colors = nullptr;
  const uint8_t* bits = nullptr;
};

bool place_cell(TBal* bal, int32_t index, int32_t x, int32_t y, PlacedCell& c) {
  if (!bal) return false;
  const TDBL& dbl = *bal->Dbl;
  c.entry = dbl.GetEntry(index);
  if (!c.entry || !c.entry->HasBitmap) return false;
  c.left = place(x, c.entry->X);
  c.top = place(y, c.entry->Y);
  c.w = c.entry->Info.biWidth;
  c.h = c.entry->Info.biHeight;
  c.colors = dbl.GetColors(index);
  c.bits = dbl.GetBits(index);
  return true;
}

}  // namespace

void TDIBBox::DrawCell(TDIBUnit* dst, TBal* bal, int32_t index, int32_t x, int32_t y) {
  dst = Resolve(dst);
  PlacedCell cell;
  if (!colour_unit(dst) || !place_cell(bal, index, x, y, cell)) return;
  const TDBLEntry* e = cell.entry;
  const int32_t left = cell.left, top = cell.top, w = cell.w, h = cell.h;
  if (e->Info.biBitCount == 32) {
    DrawCell32(dst, cell.bits, w, h, left, top);
    return;
  }
  // Other depths are neither drawn nor erased, so that nothing is left on the screen that
  // erasing would not take away.
  if (e->Info.biBitCount != 8) return;
  CellArea a;
  if (!cell_area(dst, left, top, w, h, a)) return;
  if (dst == Screen) dst->AddDirtyBox(left, top, a.w, a.h);
  const uint8_t* colors = cell.colors;
  const uint8_t* bits = cell.bits;
  const bool opaque = e->Opaque();
  const int32_t step = dst->BytesPerPixel;
  for (int32_t r = 0; r < a.h; ++r) {
    const uint8_t* s = bits + size_t(h - 1 - r) * size_t(stride8(w));
    uint8_t* d = dst->GetRow(top + r) + size_t(left) * size_t(step);
    for (int32_t c = 0; c < a.w; ++c, d += step) {
      const uint8_t i = s[c];
      if (i == 0 && !opaque) continue;
      const uint8_t* p = colors + size_t(i) * 4;
      d[0] = p[0];
      d[1] = p[1];
      d[2] = p[2];
    }
  }
}

void TDIBBox::DrawCell32(TDIBUnit* dst, const uint8_t* bits, int32_t w, int32_t h, int32_t left, int32_t top) {
  // The clip rectangle and the dirty mark are the whole cell's, set before the outside
  // test: the alpha blit that follows a cell clips to the cell, not to what was visible.
  CellClip = TRect{left, top, left + w - 1, top + h - 1};
  if (dst == Screen) dst->AddDirtyRect(CellClip.left, CellClip.top, CellClip.right, CellClip.bottom);
  CellArea a;
  if (!cell_area(dst, left, top, w, h, a)) return;
  for (int32_t r = 0; r < a.h; ++r) {
    const uint8_t* s = bits + size_t(h - 1 - r) * size_t(w) * 4;
    uint8_t* d = dst->GetRow(top + r) + size_t(left) * size_t(dst->BytesPerPixel);
    AlphaRow(d, s, a.w, dst->BytesPerPixel - 3, BlendTable);
  }
}

void TDIBBox::EraseCell(TDIBUnit* dst, TDIBUnit* back, TBal* bal, int32_t index, int32_t x, int32_t y) {
  dst = Resolve(dst);
  PlacedCell cell;
  if (!colour_unit(dst) || !place_cell(bal, index, x, y, cell)) return;
  const TDBLEntry* e = cell.entry;
  const int32_t left = cell.left, top = cell.top, w = cell.w, h = cell.h;
  if (dst == Screen) dst->AddDirtyBox(left, top, w, h);
  const int bits_per_pixel = e->Info.biBitCount;
  if (bits_per_pixel == 32) back = EraseBack2;
  else if (bits_per_pixel != 8) return;
  CellArea a;
  if (!cell_area(dst, left, top, w, h, a)) return;
  // The backdrop is outside input to this call: without one there is nothing to restore
  // from, and a smaller one restores only what it covers.
  if (!colour_unit(back) || !back->Pixels || left >= back->Width || top >= back->Height) return;
  a.w = std::min(a.w, back->Width - left);
  a.h = std::min(a.h, back->Height - top);
  const uint8_t* bits = cell.bits;
  const bool opaque = e->Opaque();
  const int32_t dstep = dst->BytesPerPixel, bstep = back->BytesPerPixel;
  for (int32_t r = 0; r < a.h; ++r) {
    uint8_t* d = dst->GetRow(top + r) + size_t(left) * size_t(dstep);
    const uint8_t* b = back->GetRow(top + r) + size_t(left) * size_t(bstep);
    if (bits_per_pixel == 8) {
      const uint8_t* s = bits + size_t(h - 1 - r) * size_t(stride8(w));
      for (int32_t c = 0; c < a.w; ++c, d += dstep, b += bstep) {
        if (s[c] == 0 && !opaque) continue;
        d[0] = b[0];
        d[1] = b[1];
        d[2] = b[2];
      }
    } else {
      const uint8_t* s = bits + size_t(h - 1 - r) * size_t(w) * 4;
      for (int32_t c = 0; c < a.w; ++c, d += dstep, b += bstep) {
        if (s[size_t(c) * 4 + 3] == 0) continue;
        d[0] = b[0];
        d[1] = b[1];
        d[2] = b[2];
      }
    }
  }
}

bool TDIBBox::HitTestCell(TBal* bal, int32_t index, int32_t x, int32_t y, int32_t px, int32_t py) {
  if (!bal) return false;
  const TDBLEntry* e = bal->Dbl->GetEntry(index);
  // Without a bitmap the entry has no header to take a size from.
  if (!e || !e->HasBitmap) return false;
  const int64_t left = int64_t(x) + e->X, top = int64_t(y) + e->Y;
  return left <= px && px < left + e->Info.biWidth && top <= py && py < top + e->Info.biHeight;
}

void TDIBBox::DrawPattern(TDIBUnit* dst, TBal* bal, int32_t pattern, int32_t x, int32_t y) {
  if (!bal) return;
  // Last to first, so that the first cell ends on top.
  for (int32_t i = bal->Anm->GetCellCount(pattern) - 1; i >= 0; --i) {
    const TAnmCell* c = bal->Anm->GetCell(pattern, i);
    DrawCell(dst, bal, c->Bitmap, place(x, c->X), place(y, c->Y));
  }
}

void TDIBBox::DrawPatternByName(TDIBUnit* dst, TBal* bal, std::string_view name, int32_t x, int32_t y) {
  if (bal) DrawPattern(dst, bal, bal->FindPattern(name), x, y);
}

void TDIBBox::ErasePattern(TDIBUnit* dst, TDIBUnit* back, TBal* bal, int32_t pattern, int32_t x, int32_t y) {
  if (!bal) return;
  for (int32_t i = bal->Anm->GetCellCount(pattern) - 1; i >= 0; --i) {
    const TAnmCell* c = bal->Anm->GetCell(pattern, i);
    EraseCell(dst, back, bal, c->Bitmap, place(x, c->X), place(y, c->Y));
  }
}

void TDIBBox::ErasePatternByName(TDIBUnit* dst, TDIBUnit* back, TBal* bal, std::string_view name, int32_t x,
                                 int32_t y) {
  if (bal) ErasePattern(dst, back, bal, bal->FindPattern(name), x, y);
}

int32_t TDIBBox::HitTestPattern(TBal* bal, int32_t pattern, int32_t px, int32_t py) {
  if (!bal) return -1;
  // First to last, the opposite of the drawing order; the pattern is placed at (0, 0).
  const int32_t n = bal->Anm->GetCellCount(pattern);
  for (int32_t i = 0; i < n; ++i) {
    const TAnmCell* c = bal->Anm->GetCell(pattern, i);
    if (HitTestCell(bal, c->Bitmap, c->X, c->Y, px, py)) return i;
  }
  return -1;
}

bool TDIBBox::HitTestPatternAt(TBal* bal, int32_t pattern, int32_t x, int32_t y, int32_t px, int32_t py) {
  if (!bal) return false;
  const int32_t n = bal->Anm->GetCellCount(pattern);
  for (int32_t i = 0; i < n; ++i) {
    const TAnmCell* c = bal->Anm->GetCell(pattern, i);
    if (HitTestCell(bal, c->Bitmap, place(x, c->X), place(y, c->Y), px, py)) return true;
  }
  return false;
}
