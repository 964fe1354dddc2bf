// TDIBBox: glyph drawing. Characters come from the layout's glyph cache (or are rendered
// into the work buffer) and are blended with a one-pixel shadow or an outline; strings come
// straight from the platform's outline bitmaps; plain text output stands in when glyph
// outlines are off. Every blitter clips its glyph to the target once and walks whole rows.
#include <algorithm>
#include <cstring>

#include "engine/presentation/compositor/dib_box.h"
#include "platform/cp932.h"

namespace {

// Colour indexes come from layouts and scenario text; any value names one of the 16.
const RGBQUAD& colour_of(const RGBQUAD* table, int32_t index) { return table[index & 15]; }

struct Placed {
  uint8_t* d = nullptr;  // top-left pixel
  int32_t left = 0, top = 0, width = 0, height = 0;
};

// The glyph's box at (left, top) cut to the target; false when the corner is outside.
bool place(const GLYPHMETRICS& gm, TDIBUnit* t, int32_t left, int32_t top, bool has_bits, Placed* p) {
  p->d = TDIBBox::PixelAddress(t, left, top);
  if (p->d == nullptr) return false;
  p->left = left;
  p->top = top;
  p->width = has_bits ? int32_t(std::min<int64_t>(gm.gmBlackBoxX, t->Width - left)) : 0;
  p->height = has_bits ? int32_t(std::min<int64_t>(gm.gmBlackBoxY, t->Height - top)) : 0;
  return true;
}

// Outline bitmaps take the cell increment as the ascent: for double-byte text, whose
// increment is the pixel size, that puts the glyphs on the layout's grid; half-width
// characters, with half the increment, sit higher.
bool place_outline(const GLYPHMETRICS& gm, TDIBUnit* t, int32_t x, int32_t y, bool has_bits, Placed* p) {
  return place(gm, t, x + gm.gmptGlyphOrigin.x, y + gm.gmCellIncX - gm.gmptGlyphOrigin.y, has_bits, p);
}

bool colour_target(const TDIBUnit* t) { return t->BytesPerPixel == 3 || t->BytesPerPixel == 4; }

// Cached cells: 0 empty, 1 the ring around the ink, 2..63 ink as an alpha out of 63.
template <CellInk M>
int32_t blit_cell(TDIBBox& box, const GLYPHMETRICS& gm, TDIBUnit* t, int32_t x, int32_t y, int32_t h) {
  Placed p;
  if (!place(gm, t, x + gm.gmptGlyphOrigin.x, y + h - gm.gmptGlyphOrigin.y, box.GlyphBits != nullptr, &p)) return -1;
  if (!colour_target(t)) return p.left;
  if (t == box.Screen) t->AddDirtyBox(p.left, p.top, p.width + 1, p.height + 1);
  const RGBQUAD& c = colour_of(box.ColorTable, box.CurrentColor);
  const RGBQUAD& o = colour_of(box.ColorTable, box.OutlineColor);
  const uint8_t ink[3] = {c.rgbBlue, c.rgbGreen, c.rgbRed};
  const uint8_t ring[3] = {o.rgbBlue, o.rgbGreen, o.rgbRed};
  const size_t stride = (size_t(gm.gmBlackBoxX) + 3) & ~size_t(3);
  CellRows(p.d, -intptr_t(t->Stride), box.GlyphBits, stride, p.width, p.height, t->BytesPerPixel, M, ink, ring,
           box.BlendTable);
  return p.left;
}

}  // namespace

// ---- Glyph blitters -------------------------------------------------------------------

int32_t TDIBBox::DrawGlyphBody(const GLYPHMETRICS& gm, TDIBUnit* target, int32_t x, int32_t y, int32_t h) {
  return blit_cell<CellInk::Body>(*this, gm, target, x, y, h);
}

int32_t TDIBBox::DrawGlyphShadow(const GLYPHMETRICS& gm, TDIBUnit* target, int32_t x, int32_t y, int32_t h) {
  return blit_cell<CellInk::Shadow>(*this, gm, target, x, y, h);
}

int32_t TDIBBox::DrawGlyphTwoColour(const GLYPHMETRICS& gm, TDIBUnit* target, int32_t x, int32_t y, int32_t h) {
  return blit_cell<CellInk::TwoColour>(*this, gm, target, x, y, h);
}

int32_t TDIBBox::DrawGreyGlyph(const GLYPHMETRICS& gm, TDIBUnit* t, int32_t x, int32_t y) {
  Placed p;
  if (!place_outline(gm, t, x, y, GlyphBits != nullptr, &p)) return -1;
  if (!colour_target(t)) return p.left;
  const RGBQUAD& c = colour_of(ColorTable, CurrentColor);
  const uint8_t ink[3] = {c.rgbBlue, c.rgbGreen, c.rgbRed};
  const int32_t bpp = t->BytesPerPixel;
  const size_t stride = platform::gray8_stride(gm.gmBlackBoxX);
  for (int32_t r = 0; r < p.height; ++r) {
    const uint8_t* s = GlyphBits + size_t(r) * stride;
    uint8_t* d = p.d - intptr_t(r) * t->Stride;
    for (int32_t i = 0; i < p.width; ++i, d += bpp) {
      const uint8_t v = s[i];
      if (v < 2) continue;
      const uint8_t a = GreyGamma[std::min<uint8_t>(v, 64)];
      const uint8_t* fg = BlendTable[a];
      const uint8_t* bg = BlendTable[255 - a];
      for (int k = 0; k < 3; ++k) d[k] = uint8_t(fg[ink[k]] + bg[d[k]]);
      // The raw level (0..64) as the fourth byte, but ink never makes a pixel more see-through
      // than it was: on an opaque picture (a choice's window image) the level would let the
      // backdrop show through the label at three quarters or more.
      if (bpp == 4) d[3] = std::max(d[3], v);
    }
  }
  return p.left;
}

int32_t TDIBBox::DrawMonoGlyph(const GLYPHMETRICS& gm, TDIBUnit* t, int32_t x, int32_t y) {
  Placed p;
  if (!place_outline(gm, t, x, y, GlyphBits != nullptr, &p)) return -1;
  if (!colour_target(t)) return p.left;
  const RGBQUAD& c = colour_of(ColorTable, CurrentColor);
  const int32_t bpp = t->BytesPerPixel;
  const size_t stride = platform::mono_stride(gm.gmBlackBoxX);
  // A set bit also covers the pixel to its right, which may lie past the box but not past
  // the target.
  const int32_t reach = t->Width - p.left;
  for (int32_t r = 0; r < p.height; ++r) {
    const uint8_t* s = GlyphBits + size_t(r) * stride;
    uint8_t* row = p.d - intptr_t(r) * t->Stride;
    for (int32_t i = 0; i < p.width; ++i) {
      if (!(s[i >> 3] & (0x80 >> (i & 7)))) continue;
      for (int32_t k = i; k <= i + 1 && k < reach; ++k) {
        uint8_t* d = row + intptr_t(k) * bpp;
        d[0] = c.rgbBlue, d[1] = c.rgbGreen, d[2] = c.rgbRed;
      }
    }
  }
  return p.left;
}

// ---- Characters and strings -----------------------------------------------------------

int32_t TDIBBox::CountDoubleByte(const char* text) {
  if (text == nullptr) return 0;
  int32_t n = 0;
  for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p; ++p) {
    if (!platform::is_lead_byte(*p)) continue;
    // A lead byte right before the end is no character; its partner would be the NUL.
    if (p[1] == 0) break;
    ++n;
    ++p;
  }
  return n;
}

int32_t TDIBBox::DrawChar(tagTXTLAYOUT* l, uint32_t code) {
  if (l == nullptr || !l->SavedFont) return 0;
  code &= 0xFFFF;
  TDIBUnit* target = l->Target ? l->Target : Screen;
  // Glyphs are asked for through the screen's surface, where the drawing selected the
  // layout's font; a target's own surface has none.
  platform::Surface* glyph_dc = Screen ? Screen->DC : nullptr;
  const int32_t x = l->PenX, y = l->PenY - l->Descent;
  int32_t advance = l->MaxCharWidth + l->CharSpacing;
  CurrentColor = l->TextColor;
  if (code < 0x100) advance /= 2;
  if (code == 0x20 || code == 0x8140) {
    l->PenX += advance;
    return advance;
  }
  if (target == nullptr) return 0;

  if (GlyphOutlines) {
    GLYPHMETRICS gm{};
    if (l->Cache) {
      GlyphBits = l->Cache->GetGlyph(code, glyph_dc, &gm);
    } else {
      GlyphBits = GlyphBuffer.get();
      if (FontCache) FontCache->RenderGlyph(code, glyph_dc, &gm, GlyphBuffer.get(), kGlyphBufferSize, INT32_MAX, INT32_MAX);
    }
    if (GlyphShadow) {
      CurrentColor = l->ShadowColor;
      DrawGlyphShadow(gm, target, x + 1, y + 1, l->CharHeight);
    }
    CurrentColor = l->TextColor;
    int32_t drawn;
    if (TwoColourGlyphs) {
      OutlineColor = l->OutlineColor;
      drawn = DrawGlyphTwoColour(gm, target, x, y, l->CharHeight);
    } else {
      drawn = DrawGlyphBody(gm, target, x, y, l->CharHeight);
    }
    if (drawn == -1) return 0;
  } else {
    const int32_t size = l->PixelSize();
    if (Screen) Screen->AddDirtyBox(x, y, size + 1, size + 1);
    // A single-byte character goes alone: a leading zero byte would be a character of its
    // own to the text output, moved by the character spacing.
    const char pair[2] = {char(code >> 8), char(code & 0xFF)};
    const char* s = code < 0x100 ? pair + 1 : pair;
    const int32_t n = code < 0x100 ? 1 : 2;
    // Text goes to the target's own pixels, whether or not it has a surface of its own.
    if (target->Pixels) {
      platform::Surface view(target->Pixels, target->Width, target->Height, target->Stride, target->BytesPerPixel * 8);
      view.font = l->Font->Handle();
      view.char_extra = l->CharSpacing;
      view.text_color = ColorRefs[l->ShadowColor & 15];
      if (GlyphShadow) {
        platform::ext_text_out(&view, x + 1, y + 1, s, n);
        platform::ext_text_out(&view, x, y + 1, s, n);
      }
      view.text_color = ColorRefs[CurrentColor & 15];
      platform::ext_text_out(&view, x, y, s, n);
    }
  }
  l->PenX += advance;
  return advance;
}

void TDIBBox::DrawString(TDIBUnit* dst, tagTXTLAYOUT* l, const char* text) {
  if (Screen == nullptr || Screen->DC == nullptr || l == nullptr || text == nullptr) return;
  dst = Resolve(dst);
  platform::Surface* dc = Screen->DC;
  platform::FontHandle previous = dc->SelectObject(l->Font->Handle());
  const int32_t size = l->PixelSize(), pitch = l->CharSpacing + size;
  int32_t x = l->X;
  const int32_t y = l->Y;
  // The string is taken as double-byte throughout.
  const int32_t n = int32_t(std::strlen(text) / 2);
  if (l->Alignment == 1) x += (l->Columns - n) * pitch;
  if (l->Alignment == 2) x += (l->Columns * pitch - n * pitch) / 2;
  if (PixelAddress(dst, x, y)) {
    const uint32_t format = GlyphOutlines ? GGO_GRAY8_BITMAP : GGO_BITMAP;
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p;) {
      uint32_t code = *p++;
      if (platform::is_lead_byte(uint8_t(code))) {
        if (*p == 0) break;  // a lead byte at the end has no partner
        code = code << 8 | *p++;
      }
      GLYPHMETRICS gm{};
      if (FetchGlyphOutline(dc, code, format, &gm) == GDI_ERROR) break;
      const int32_t drawn = GlyphOutlines ? DrawGreyGlyph(gm, dst, x, y) : DrawMonoGlyph(gm, dst, x, y);
      if (drawn == -1) break;
      x += gm.gmCellIncX;
    }
  }
  dc->SelectObject(previous);
}
