// TDIBBox: pixel addressing, clipping and the blit primitives. Every operation computes its
// clip once and hands whole rows to the row routines. Rows are stored bottom-up, so the
// blits walk from the bottom row of their area: memory is then read and written upwards,
// the direction the processor's prefetching follows best. Operations on colour bytes take
// units of 3 or 4 bytes per pixel only, and every rectangle is checked against each unit it
// touches, so no blit reads or writes outside a unit.
#include <algorithm>

#include "engine/presentation/compositor/dib_box.h"

namespace {

// Null is refused along with empty units, so callers can hand the result of Resolve straight in
// and dereference the unit afterwards. Width above zero also matters to ShiftRow, which divides by
// it.
bool has_colour_pixels(const TDIBUnit* u) {
  return u && u->Pixels && u->Width > 0 && u->Height > 0 && (u->BytesPerPixel == 3 || u->BytesPerPixel == 4);
}

// Reads both units unchecked, so has_colour_pixels has to come first. Stride is not compared:
// units of the same shape may still need their rows addressed separately.
bool same_shape(const TDIBUnit* a, const TDIBUnit* b) {
  return a->Width == b->Width && a->Height == b->Height && a->BytesPerPixel == b->BytesPerPixel;
}

// The three colour bytes of n pixels.
void copy_colour(uint8_t* d, const uint8_t* s, int32_t n, int32_t d_bytes, int32_t s_bytes) {
  // Between two 3-byte units the run is one block. In the other cases the loop writes bytes 0 to 2
  // of each pixel, so the fourth byte of a 4-byte destination stays as it was.
  if (d_bytes == 3 && s_bytes == 3) {
    RowCopy(d, s, size_t(n) * 3);
    return;
  }
  for (int32_t i = 0; i < n; ++i, d += d_bytes, s += s_bytes) d[0] = s[0], d[1] = s[1], d[2] = s[2];
}

// The clipped area of the last clip between the two units, at half brightness.
void half_rows(TDIBUnit* dst, const TDIBUnit* src) {
  // Valid only straight after a clip that returned true, since the area comes from the fields
  // RecordClip left in src. Right and bottom are exclusive: left 3 and right 10 make seven pixels.
  const TClipRect c = src->SrcClip;
  for (int32_t r = c.top; r < c.bottom; ++r)
    HalfRow(TDIBBox::PixelAddress(dst, src->ClipX, src->ClipY + r - c.top), TDIBBox::PixelAddress(src, c.left, r),
            c.right - c.left, dst->BytesPerPixel, src->BytesPerPixel);
}

}  // namespace

// ---- Addressing and clipping ----------------------------------------------------------

uint8_t* TDIBBox::PixelAddress(const TDIBUnit* unit, int32_t x, int32_t y) {
  // Row 0 is the top of the picture and lies last in memory: with a height of 100 it starts 99
  // strides in, while row 99 starts at Pixels. Adding one stride to an address therefore moves up
  // one picture row. Positions outside the unit give null, which callers also use as a range test.
  if (unit == nullptr || unit->Pixels == nullptr || x < 0 || y < 0 || x >= unit->Width || y >= unit->Height)
    return nullptr;
  return unit->Pixels + size_t(x) * size_t(unit->BytesPerPixel) + size_t(unit->Height - 1 - y) * size_t(unit->Stride);
}

// The result of a clip lives in the units themselves: src gets the area to read and the position
// it lands on, dst the area covered. The next clip with the same unit overwrites these, so callers
// read them at once. It returns true so that both clip functions can end with it.
bool TDIBBox::RecordClip(TDIBUnit* dst, TDIBUnit* src, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x,
                         int32_t y) {
  src->SrcClip = TClipRect{sx, sy, sx + w, sy + h};
  src->ClipX = x;
  src->ClipY = y;
  dst->DstClip = TClipRect{x, y, x + w, y + h};
  if (dst == Screen) dst->AddDirtyRect(x, y, x + w, y + h);
  return true;
}

// Places the whole of src at x, y and trims what hangs over the edges; false means nothing is left
// to draw and the recorded clips are unchanged. A source 10 wide at x = -3 gives sx = 3, w = 7 and
// x = 0.
bool TDIBBox::ClipBlit(TDIBUnit* dst, TDIBUnit* src, int32_t x, int32_t y) {
  if (dst == nullptr || src == nullptr) return false;
  int32_t dw = dst->Width, dh = dst->Height;
  if (dst == Screen && SizeOverrideOn) {
    // The override narrows the screen; it never widens it past its pixels.
    dw = std::min(SizeOverride.right, dw);
    dh = std::min(SizeOverride.bottom, dh);
  }
  if (x >= dw || y >= dh) return false;
  // 64-bit sums keep a position near the ends of the 32-bit range from wrapping when a size is
  // added.
  int64_t w = src->Width, h = src->Height, sx = 0, sy = 0;
  const int64_t right = int64_t(x) + w, bottom = int64_t(y) + h;
  if (right <= 0 || bottom <= 0) return false;
  // The order within the line counts: sx and w need the negative x before it is set to 0.
  if (x < 0) sx = -int64_t(x), w += x, x = 0;
  if (y < 0) sy = -int64_t(y), h += y, y = 0;
  // The right edge was computed from the untrimmed position, so a cut on the left does not disturb
  // it. A source 20 wide at 90 on a destination 100 wide ends at 110 and loses 10.
  if (right > dw) w -= right - dw;
  if (bottom > dh) h -= bottom - dh;
  if (w <= 0 || h <= 0) return false;
  return RecordClip(dst, src, int32_t(sx), int32_t(sy), int32_t(w), int32_t(h), x, y);
}

// Clips one part of src instead of all of it. The rectangle's right and bottom are inclusive here,
// hence the + 1 in the sizes, while the recorded clip is exclusive. A rectangle that does not fit
// is refused whole; only its placement at x, y is trimmed.
bool TDIBBox::ClipBlitRect(TDIBUnit* dst, TDIBUnit* src, const TRect& rect, int32_t x, int32_t y) {
  if (dst == nullptr || src == nullptr) return false;
  if (rect.right >= dst->Width || rect.bottom >= dst->Height) return false;
  // The rectangle must also lie inside the source it is read from.
  if (rect.left < 0 || rect.top < 0 || rect.right < rect.left || rect.bottom < rect.top || rect.right >= src->Width ||
      rect.bottom >= src->Height)
    return false;
  int32_t dw = dst->Width, dh = dst->Height;
  if (x >= dw || y >= dh) return false;
  int64_t w = int64_t(rect.right) - rect.left + 1, h = int64_t(rect.bottom) - rect.top + 1;
  int64_t sx = rect.left, sy = rect.top;
  if (int64_t(x) + w <= 0 || int64_t(y) + h <= 0) return false;
  if (x < 0) sx -= x, w += x, x = 0;
  if (y < 0) sy -= y, h += y, y = 0;
  // By now x and y are at least 0 and below the destination's size, so these differences are
  // positive and cannot overflow.
  w = std::min<int64_t>(w, dw - x);
  h = std::min<int64_t>(h, dh - y);
  if (w <= 0 || h <= 0) return false;
  return RecordClip(dst, src, int32_t(sx), int32_t(sy), int32_t(w), int32_t(h), x, y);
}

// ---- The draw family --------------------------------------------------------------------

void TDIBBox::Draw(TDIBUnit* dst, TDIBUnit* src, int32_t x, int32_t y) {
  dst = Resolve(dst);
  src = Resolve(src);
  // Compared after Resolve, so two arguments that resolve to one unit are refused as well.
  if (dst == nullptr || src == nullptr || dst == src) return;
  if (src->HasAlpha)
    BlitAlpha(dst, src, x, y);
  else
    BlitOpaque(dst, src, x, y);
}

void TDIBBox::BlitAlpha(TDIBUnit* dst, TDIBUnit* src, int32_t x, int32_t y) {
  if (!has_colour_pixels(dst) || !has_colour_pixels(src) || src->BytesPerPixel != 4) return;
  if (!ClipBlit(dst, src, x, y)) return;
  const TClipRect c = src->SrcClip;
  // AlphaRow takes the bytes that follow the three colour bytes in a destination pixel: 0 for
  // 3-byte units, 1 for 4-byte ones.
  const int32_t w = c.right - c.left, extra = dst->BytesPerPixel - 3;
  for (int32_t r = c.bottom - 1; r >= c.top; --r)
    AlphaRow(PixelAddress(dst, src->ClipX, src->ClipY + r - c.top), PixelAddress(src, c.left, r), w, extra, BlendTable);
}

void TDIBBox::BlitOpaque(TDIBUnit* dst, TDIBUnit* src, int32_t x, int32_t y) {
  if (dst == nullptr || src == nullptr || dst->Pixels == nullptr || src->Pixels == nullptr) return;
  // Units of equal pixel size are copied as raw bytes, whatever that size is, and a fourth byte
  // travels along. Differing sizes need a conversion, which exists for colour pixels only, so a
  // 1-byte unit onto a 3-byte one is refused.
  const bool same = dst->BytesPerPixel == src->BytesPerPixel && dst->BytesPerPixel > 0;
  if (!same && (!has_colour_pixels(dst) || !has_colour_pixels(src))) return;
  if (!ClipBlit(dst, src, x, y)) return;
  const TClipRect c = src->SrcClip;
  const int32_t w = c.right - c.left;
  // A run as wide as both units can only start at column 0 in each, and equal strides make the
  // padding line up too. With 5 rows drawn at y = -2, source rows 2 to 4 land on rows 0 to 2: the
  // block starts at source row 4 and destination row 2 and is three strides long.
  if (same && w == src->Width && w == dst->Width && src->Stride == dst->Stride) {
    // Whole rows of equal layout lie back to back in both units: one block (rows are
    // bottom-up, so the block starts at the lowest row).
    RowCopy(PixelAddress(dst, 0, src->ClipY + (c.bottom - 1 - c.top)), PixelAddress(src, 0, c.bottom - 1),
            size_t(c.bottom - c.top) * size_t(src->Stride));
    return;
  }
  for (int32_t r = c.bottom - 1; r >= c.top; --r) {
    uint8_t* d = PixelAddress(dst, src->ClipX, src->ClipY + r - c.top);
    const uint8_t* s = PixelAddress(src, c.left, r);
    if (same)
      RowCopy(d, s, size_t(w) * size_t(src->BytesPerPixel));
    else
      RowCopyConvert(d, s, w, dst->BytesPerPixel, src->BytesPerPixel);
  }
}

void TDIBBox::DrawHalf(TDIBUnit* dst, TDIBUnit* src, int32_t x, int32_t y) {
  dst = Resolve(dst);
  src = Resolve(src);
  if (dst == src || !has_colour_pixels(dst) || !has_colour_pixels(src)) return;
  if (ClipBlit(dst, src, x, y)) half_rows(dst, src);
}

// The part keeps its place: it is read from and drawn to the same coordinates. The rectangle is
// inclusive, as ClipBlitRect takes it.
void TDIBBox::DrawHalfRect(TDIBUnit* dst, TDIBUnit* src, const TRect& rect) {
  dst = Resolve(dst);
  src = Resolve(src);
  if (dst == src || !has_colour_pixels(dst) || !has_colour_pixels(src)) return;
  if (ClipBlitRect(dst, src, rect, rect.left, rect.top)) half_rows(dst, src);
}

// Blends src over back and writes the result to dst, leaving back unread outside the clipped area
// and dst untouched there. dst may be back itself, because each byte is read before the same byte
// is written.
void TDIBBox::DrawOver(TDIBUnit* dst, TDIBUnit* back, TDIBUnit* src, int32_t x, int32_t y) {
  dst = Resolve(dst);
  back = Resolve(back);
  src = Resolve(src);
  if (back == src || !has_colour_pixels(dst) || !has_colour_pixels(back) || !has_colour_pixels(src)) return;
  // dst is addressed at back's coordinates: both dimensions must agree, not the widths only.
  if (dst->Width != back->Width || dst->Height != back->Height || src->BytesPerPixel != 4) return;
  if (!ClipBlit(back, src, x, y)) return;
  // The clip was taken against back, so when dst is the screen and back is another unit,
  // RecordClip has marked nothing yet.
  if (dst == Screen) dst->AddDirtyRect(back->DstClip.left, back->DstClip.top, back->DstClip.right, back->DstClip.bottom);
  const TClipRect c = src->SrcClip;
  const int32_t w = c.right - c.left, db = dst->BytesPerPixel, bb = back->BytesPerPixel;
  for (int32_t r = c.top; r < c.bottom; ++r) {
    const int32_t row = src->ClipY + r - c.top;
    const uint8_t* s = PixelAddress(src, c.left, r);
    const uint8_t* b = PixelAddress(back, src->ClipX, row);
    uint8_t* d = PixelAddress(dst, src->ClipX, row);
    for (int32_t i = 0; i < w; ++i, s += 4, b += bb, d += db) {
      const uint8_t a = s[3];
      // Clear pixels still have to be written, since dst may hold something other than back.
      if (a == 0) {
        d[0] = b[0], d[1] = b[1], d[2] = b[2];
        continue;
      }
      // The two weights add up to 255. With the rounding the vector rows reproduce, (a × v + 127)
      // / 255, alpha 128 over 200 and 100 gives 100 + 50 = 150.
      const uint8_t* ts = BlendTable[a];
      const uint8_t* tb = BlendTable[255 - a];
      for (int k = 0; k < 3; ++k) d[k] = uint8_t(ts[s[k]] + tb[b[k]]);
    }
  }
}

// Only the left and top of the rectangle are used; how much is taken follows from dst's size. With
// left at -3 the first three columns of dst have no counterpart in src and keep their contents.
void TDIBBox::GrabRect(TDIBUnit* dst, TDIBUnit* src, const TRect& rect) {
  dst = Resolve(dst);
  src = Resolve(src);
  if (dst == src || !has_colour_pixels(dst) || !has_colour_pixels(src)) return;
  // dst plays the source of the clip: it takes the part of src under its own size.
  if (!ClipBlit(src, dst, rect.left, rect.top)) return;
  // The roles are swapped, so SrcClip is the area of dst to fill and ClipX, ClipY the matching
  // position in src.
  const TClipRect c = dst->SrcClip;
  for (int32_t r = c.bottom - 1; r >= c.top; --r)
    copy_colour(PixelAddress(dst, c.left, r), PixelAddress(src, dst->ClipX, dst->ClipY + r - c.top), c.right - c.left,
                dst->BytesPerPixel, src->BytesPerPixel);
}

// ---- Other blit primitives --------------------------------------------------------------

void TDIBBox::CopyRect(TDIBUnit* dst, int32_t x, int32_t y, TDIBUnit* src, const TRect& box) {
  dst = Resolve(dst);
  src = Resolve(src);
  if (dst == src || !has_colour_pixels(dst) || !has_colour_pixels(src)) return;
  const int32_t sx = box.left, sy = box.top;
  // Here right and bottom of the box are a width and a height, not edges: left 10 and right 30
  // mean 30 pixels from column 10. They are widened because subtracting a negative position could
  // overflow 32 bits.
  int64_t w = box.right, h = box.bottom;
  if (x >= dst->Width || y >= dst->Height) return;
  w = std::min<int64_t>(w, int64_t(dst->Width) - x);
  h = std::min<int64_t>(h, int64_t(dst->Height) - y);
  if (sx >= src->Width || sy >= src->Height) return;
  w = std::min<int64_t>(w, int64_t(src->Width) - sx);
  h = std::min<int64_t>(h, int64_t(src->Height) - sy);
  // Negative positions are not clipped: they refuse the copy.
  if (PixelAddress(dst, x, y) == nullptr || PixelAddress(src, sx, sy) == nullptr || w <= 0 || h <= 0) return;
  if (dst == Screen) dst->AddDirtyBox(x, y, int32_t(w), int32_t(h));
  // Both pointers start at the lowest row of the area, so adding a stride climbs the picture in
  // step.
  uint8_t* d = PixelAddress(dst, x, int32_t(y + h - 1));
  const uint8_t* s = PixelAddress(src, sx, int32_t(sy + h - 1));
  for (int64_t r = 0; r < h; ++r, d += dst->Stride, s += src->Stride)
    RowCopyConvert(d, s, int32_t(w), dst->BytesPerPixel, src->BytesPerPixel);
}

// Draws onto the screen inside CellClip, whose right and bottom are inclusive. It works out its
// own clip: no clip is recorded in the units and no dirty area is marked here.
void TDIBBox::DrawAlphaClipped(TDIBUnit* unit, int32_t x, int32_t y) {
  if (!has_colour_pixels(unit) || unit->BytesPerPixel != 4 || !has_colour_pixels(Screen)) return;
  const TRect& cc = CellClip;
  const int64_t right = int64_t(x) + unit->Width - 1, bottom = int64_t(y) + unit->Height - 1;
  if (x > cc.right || y > cc.bottom || cc.left > right || cc.top > bottom) return;
  int64_t sx = 0, sy = 0, w = unit->Width, h = unit->Height, dx = x, dy = y;
  // With the cell spanning columns 10 to 15, a unit 16 wide at x = 4 gives sx = 6, w = 10, dx =
  // 10; the next line then cuts w to 6. dx changes last because sx is measured from its old value.
  if (cc.left > dx) sx = cc.left - dx, w = unit->Width - sx, dx = cc.left;
  if (dx + w > int64_t(cc.right) + 1) w = int64_t(cc.right) - dx + 1;
  if (cc.top > dy) sy = cc.top - dy, h = unit->Height - sy, dy = cc.top;
  if (dy + h > int64_t(cc.bottom) + 1) h = int64_t(cc.bottom) - dy + 1;
  // The cell may reach past the screen: the run stops at its right and bottom edges too.
  w = std::min<int64_t>(w, int64_t(Screen->Width) - dx);
  h = std::min<int64_t>(h, int64_t(Screen->Height) - dy);
  // The upper limits keep the casts below from truncating. A negative dx or dy, possible when the
  // cell starts off the screen, is refused by the PixelAddress test that follows.
  if (w <= 0 || h <= 0 || dx > INT32_MAX || dy > INT32_MAX) return;
  if (PixelAddress(unit, int32_t(sx), int32_t(sy)) == nullptr || PixelAddress(Screen, int32_t(dx), int32_t(dy)) == nullptr)
    return;
  const uint8_t* s = PixelAddress(unit, int32_t(sx), int32_t(sy + h - 1));
  uint8_t* d = PixelAddress(Screen, int32_t(dx), int32_t(dy + h - 1));
  for (int64_t r = 0; r < h; ++r, d += Screen->Stride, s += unit->Stride)
    AlphaRow(d, s, int32_t(w), Screen->BytesPerPixel - 3, BlendTable);
}

void TDIBBox::DrawHLine(TDIBUnit* dst, int32_t x, int32_t y, int32_t count, uint32_t colour) {
  // Taken before Resolve replaces the pointer, as the dirty mark depends on whether the caller
  // passed null.
  const bool on_screen = dst == nullptr;
  dst = Resolve(dst);
  if (!has_colour_pixels(dst)) return;
  uint8_t* p = PixelAddress(dst, x, y);
  if (p == nullptr) return;
  // Only the right end is trimmed; a start outside the unit has already been refused.
  count = std::min(count, dst->Width - x);
  if (count <= 0) return;
  if (on_screen) dst->AddDirtyBox(x, y, count, 1);
  const uint8_t blue = uint8_t(colour), green = uint8_t(colour >> 16), red = uint8_t(colour >> 8);
  for (int32_t i = 0; i < count; ++i, p += dst->BytesPerPixel) p[0] = blue, p[1] = green, p[2] = red;
}

// Rotates one row: pixel i of dst takes pixel i + offset of src, wrapping at the width, so a
// positive offset moves the picture to the left.
void TDIBBox::ShiftRow(TDIBUnit* dst, TDIBUnit* src, int32_t row, int32_t offset) {
  dst = Resolve(dst);
  src = Resolve(src);
  if (dst == src || !has_colour_pixels(dst) || !has_colour_pixels(src) || !same_shape(dst, src)) return;
  if (row < 0 || row >= dst->Height) return;
  const int32_t w = dst->Width, bpp = dst->BytesPerPixel;
  // The remainder keeps its sign and lies strictly between -w and w, so a single addition or
  // subtraction of w brings any index into range. At width 10 an offset of -3 becomes 7: source
  // pixels 7 to 9 go first, then 0 to 6.
  offset %= w;
  uint8_t* d = dst->GetRow(row);
  const uint8_t* s = src->GetRow(row);
  if (bpp == 3) {
    // Pixels are nothing but colour bytes: the rotation is two block copies.
    const int32_t o = offset < 0 ? offset + w : offset;
    RowCopy(d, s + size_t(o) * 3, size_t(w - o) * 3);
    RowCopy(d + size_t(w - o) * 3, s, size_t(o) * 3);
    return;
  }
  // With 4-byte pixels a block copy would also move the fourth bytes, which this loop leaves in
  // place.
  for (int32_t i = 0; i < w; ++i) {
    int32_t j = offset + i;
    if (j < 0)
      j += w;
    else if (j >= w)
      j -= w;
    const uint8_t* from = s + size_t(j) * bpp;
    uint8_t* to = d + size_t(i) * bpp;
    to[0] = from[0], to[1] = from[1], to[2] = from[2];
  }
}

// Each band of size rows repeats the colours sampled from its first row in src, one sample per
// block, taken at the block's left pixel. Sizes below 2 change nothing.
void TDIBBox::Mosaic(TDIBUnit* dst, TDIBUnit* src, int32_t size) {
  dst = Resolve(dst);
  src = Resolve(src);
  if (dst == src || !has_colour_pixels(dst) || !has_colour_pixels(src) || !same_shape(dst, src) || size < 2) return;
  const int32_t w = dst->Width, h = dst->Height, bpp = dst->BytesPerPixel;
  for (int32_t band = 0; band < h; band += size) {
    const uint8_t* sample = src->GetRow(band);
    const int32_t band_end = int32_t(std::min<int64_t>(int64_t(band) + size, h));
    for (int32_t r = band; r < band_end; ++r) {
      uint8_t* d = dst->GetRow(r);
      // The band's first row is finished by the time r passes it, so it can serve as the pattern.
      // Rows of 4-byte pixels go through the blocks again to keep their fourth bytes.
      if (bpp == 3 && r > band) {
        // Every row of a band is the same: 3-byte rows hold only colour bytes to copy.
        RowCopy(d, dst->GetRow(band), size_t(w) * 3);
        continue;
      }
      // The first block is narrower than the rest: size 8 gives columns 0 to 4, then 5 to 12, then
      // 13 to 20. In the loop step x advances by the old width before block takes the full size.
      int32_t block = size / 2 + 1;
      for (int32_t x = 0; x < w; x += block, block = size) {
        const uint8_t* c = sample + size_t(x) * bpp;
        const int32_t end = int32_t(std::min<int64_t>(int64_t(x) + block, w));
        for (uint8_t* p = d + size_t(x) * bpp; p < d + size_t(end) * bpp; p += bpp) p[0] = c[0], p[1] = c[1], p[2] = c[2];
      }
    }
  }
}

// Flips the colour bytes in place, so a second call restores them. Fourth bytes and row padding
// are not touched.
void TDIBBox::Invert(TDIBUnit* dst) {
  dst = Resolve(dst);
  if (!has_colour_pixels(dst)) return;
  const int32_t bpp = dst->BytesPerPixel;
  for (int32_t r = 0; r < dst->Height; ++r) {
    uint8_t* p = dst->GetRow(r);
    if (bpp == 3) {
      for (int32_t i = 0; i < dst->Width * 3; ++i) p[i] = uint8_t(~p[i]);
    } else {
      for (int32_t i = 0; i < dst->Width; ++i, p += 4) p[0] = uint8_t(~p[0]), p[1] = uint8_t(~p[1]), p[2] = uint8_t(~p[2]);
    }
  }
}

// One row is built pixel by pixel and then copied to the others, without the padding after the
// pixels.
void TDIBBox::Fill(TDIBUnit* dst, uint8_t red, uint8_t green, uint8_t blue) {
  dst = Resolve(dst);
  if (!has_colour_pixels(dst)) return;
  const int32_t bpp = dst->BytesPerPixel;
  uint8_t* first = dst->GetRow(0);
  for (int32_t i = 0; i < dst->Width; ++i) {
    uint8_t* p = first + size_t(i) * bpp;
    p[0] = blue, p[1] = green, p[2] = red;
    // Unlike the copies above, this overwrites the fourth byte. A filled unit drawn through
    // BlitAlpha therefore shows nothing where that byte is still 0.
    if (bpp == 4) p[3] = 0;
  }
  const size_t bytes = size_t(dst->Width) * size_t(bpp);
  for (int32_t r = 1; r < dst->Height; ++r) RowCopy(dst->GetRow(r), first, bytes);
}
