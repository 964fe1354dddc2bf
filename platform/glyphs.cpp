/*
 * Forwards text requests on a surface to its selected font, and draws strings by blending that
 * font's grey bitmaps into the surface's pixels. Drawing asks for each glyph twice, first for size
 * and metrics, then for the bitmap. The installed service is one unowned global pointer, so it
 * must outlive its installation.
 */
#include "platform/glyphs.h"

#include <algorithm>
#include <cstring>

#include "platform/cp932.h"

namespace platform {

namespace {

GlyphService* current = nullptr;

}  // namespace

GlyphService& glyph_service() { return current ? *current : freetype_glyph_service(); }
void set_glyph_service(GlyphService* service) { current = service; }

bool get_text_metrics(const Surface* dc, TEXTMETRICA* tm) {
  if (dc == nullptr || !dc->font) {
    if (tm) *tm = TEXTMETRICA{};
    return false;
  }
  if (tm) *tm = dc->font->TextMetrics();
  return true;
}

uint32_t get_glyph_outline(const Surface* dc, uint32_t code, uint32_t format, GLYPHMETRICS* gm, uint32_t size,
                           void* buffer, const MAT2* mat) {
  if (dc == nullptr || !dc->font || gm == nullptr) return GDI_ERROR;
  return dc->font->GlyphOutline(code, format, *gm, size, buffer, mat ? *mat : kIdentityMatrix);
}

bool ext_text_out(Surface* dc, int32_t x, int32_t y, const char* text, int32_t n) {
  if (dc == nullptr || !dc->font || dc->pixels == nullptr || text == nullptr) return false;
  if (dc->bits_per_pixel != 24 && dc->bits_per_pixel != 32) return false;
  const int bpp = dc->bits_per_pixel / 8;
  // Bits 16 to 23 of text_color go to the pixel's first byte, bits 0 to 7 to its third.
  const uint8_t colour[3] = {uint8_t(dc->text_color >> 16), uint8_t(dc->text_color >> 8), uint8_t(dc->text_color)};
  const int32_t baseline = y + dc->font->TextMetrics().tmAscent;
  std::vector<uint8_t> bits;
  int32_t pen = x;
  for (int32_t i = 0; i < n;) {
    uint32_t code = uint8_t(text[i]);
    // A lead byte that ends the text has no partner and is drawn as a single-byte code; 0x82 0xA0
    // becomes 0x82A0.
    if (is_lead_byte(uint8_t(code)) && i + 1 < n) {
      code = (code << 8) | uint8_t(text[i + 1]);
      i += 2;
    } else {
      ++i;
    }
    GLYPHMETRICS gm{};
    uint32_t bytes = dc->font->GlyphOutline(code, GGO_GRAY8_BITMAP, gm, 0, nullptr, kIdentityMatrix);
    // Characters already drawn stay on the surface when a later one fails.
    if (bytes == GDI_ERROR) return false;
    if (bytes > 0) {
      bits.assign(bytes, 0);
      if (dc->font->GlyphOutline(code, GGO_GRAY8_BITMAP, gm, bytes, bits.data(), kIdentityMatrix) == GDI_ERROR)
        return false;
      const uint32_t stride = gray8_stride(gm.gmBlackBoxX);
      const int32_t left = pen + gm.gmptGlyphOrigin.x;
      const int32_t top = baseline - gm.gmptGlyphOrigin.y;
      for (int32_t gy = 0; gy < int32_t(gm.gmBlackBoxY); ++gy) {
        int32_t sy = top + gy;
        if (sy < 0 || sy >= dc->height) continue;
        uint8_t* row = dc->Row(sy);
        for (int32_t gx = 0; gx < int32_t(gm.gmBlackBoxX); ++gx) {
          int32_t sx = left + gx;
          if (sx < 0 || sx >= dc->width) continue;
          uint32_t level = bits[gy * stride + gx];
          if (level == 0) continue;
          uint8_t* p = row + intptr_t(sx) * bpp;
          // Adding 32 rounds to nearest: level 32 of 255 over 0 gives 8192 / 64 = 128, and level
          // 64 gives the colour exactly. A fourth byte is left untouched.
          for (int k = 0; k < 3; ++k) p[k] = uint8_t((colour[k] * level + p[k] * (64 - level) + 32) / 64);
        }
      }
    }
    // Glyphs without ink, such as spaces, and clipped ones still advance the pen.
    pen += gm.gmCellIncX + dc->char_extra;
  }
  return true;
}

}  // namespace platform
