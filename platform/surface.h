#pragma once
// A drawing surface over pixel memory that belongs to someone else: the stand-in for a
// memory device context with a DIB section selected into it. Rows are bottom-up, as in a
// DIB; drawing services (text output) take one of these.
#include <cstdint>
#include <memory>
#include <utility>

namespace platform {

class GlyphFont;
// A realised font (platform/glyphs.h). Shared, so that a font selected into a surface stays
// valid while its owner realises a new one.
using FontHandle = std::shared_ptr<const GlyphFont>;

struct Surface {
  Surface() = default;
  Surface(uint8_t* p, int w, int h, int s, int bpp) : pixels(p), width(w), height(h), stride(s), bits_per_pixel(bpp) {}

  uint8_t* pixels = nullptr;  // first byte of the bottom row
  int width = 0;
  int height = 0;
  int stride = 0;
  int bits_per_pixel = 0;
  FontHandle font;              // the selected font; none at creation
  uint32_t text_color = 0;      // colour value of text output: red | green << 8 | blue << 16
  int char_extra = 0;           // pixels added after every character of text output

  // Row y counted from the top.
  uint8_t* Row(int y) const { return pixels + intptr_t(height - 1 - y) * stride; }

  // Selects a font and returns the one selected before.
  FontHandle SelectObject(FontHandle f) { return std::exchange(font, std::move(f)); }
  uint32_t SetTextColor(uint32_t color) { return std::exchange(text_color, color); }
  int SetTextCharacterExtra(int extra) { return std::exchange(char_extra, extra); }
};

}  // namespace platform
