#pragma once
// TFontCash: the glyph cache of one font. Glyphs are rendered once as 65-level grey bitmaps,
// remapped through a gamma table and framed by a one-pixel ring that the drawing code uses
// for shadows and edges; a direct table finds a code's slot and the least recently used slot
// is taken when the cache is full.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/font.h"
#include "platform/glyphs.h"
#include "platform/surface.h"

struct tagGLYPHSLOT {
  uint16_t Code = 0;  // 0 = none
  uint8_t* Bits = nullptr;
  tagGLYPHSLOT* Prev = nullptr;  // toward Head
  tagGLYPHSLOT* Next = nullptr;  // toward Tail
  GLYPHMETRICS Glyph{};          // black box grown by 2 each way for the ring
};

class TFontCash {
 public:
  static constexpr int kIndexSize = 32768;

  explicit TFontCash(platform::Surface* dc);
  ~TFontCash();
  TFontCash(const TFontCash&) = delete;
  TFontCash& operator=(const TFontCash&) = delete;

  int32_t Height = 0;
  int32_t MaxWidth = 0;
  std::unique_ptr<tagGLYPHSLOT[]> Slots;
  std::unique_ptr<uint8_t[]> Pool;
  platform::Surface* DC = nullptr;  // not owned; measures the font
  int32_t Capacity = 100;
  std::unique_ptr<TFont> Font;
  MAT2 Transform{};
  TEXTMETRICA Metrics{};
  std::unique_ptr<tagGLYPHSLOT*[]> Index;  // kIndexSize entries; null = not cached
  tagGLYPHSLOT* Head = nullptr;
  tagGLYPHSLOT* Tail = nullptr;
  uint8_t Gamma[65] = {};

  void SetFont(TFont* font);
  void SetCapacity(int32_t n);
  void Rebuild();
  void ClearIndex();
  // The cell of code, cached or rendered now, through the font selected into dc.
  uint8_t* GetGlyph(uint32_t code, platform::Surface* dc, GLYPHMETRICS* metrics);
  // Renders code through the font selected into dc into a cell of cell_bytes bytes. A glyph
  // larger than the cell (or than max_width × max_height) is cut to it, and its metrics say
  // what was stored, so that no drawing reads past the cell. A glyph the platform cannot
  // render gets zero metrics, so that nothing stale is drawn in its place.
  void RenderGlyph(uint32_t code, platform::Surface* dc, GLYPHMETRICS* metrics, uint8_t* cell, size_t cell_bytes,
                   int32_t max_width, int32_t max_height);

  // Cell geometry: (Height + 2) rows of ((MaxWidth + 5) & ~3) bytes.
  size_t CellBytes() const { return size_t(Height + 2) * size_t((MaxWidth + 5) & ~3); }
  // Index entry of a code: single bytes are their own, double bytes code - 0x8000; -1 for
  // codes that are no character of the game's text.
  static int IndexOf(uint32_t code);

 private:
  void MoveToHead(tagGLYPHSLOT* slot);
  std::vector<uint8_t> scratch_;  // the platform's bitmap before remapping
  std::vector<uint8_t> ring_row_, empty_row_;  // a cell row padded at both ends; a blank row
};
