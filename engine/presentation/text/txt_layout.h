#pragma once
// tagTXTLAYOUT: a named text area of the compositor. A font, an origin, a grid of rows and
// columns with extra spacing, an alignment, three colours, an optional window image behind
// the text, the pen of the text being drawn and a glyph cache that layouts of one font share.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/presentation/image/dib_unit.h"
#include "engine/presentation/text/font_cash.h"
#include "engine/presentation/image/rect.h"
#include "platform/font.h"
#include "platform/surface.h"

struct tagTXTLAYOUT {
  tagTXTLAYOUT();
  explicit tagTXTLAYOUT(std::string name);
  ~tagTXTLAYOUT();  // deletes Cache when it owns it
  tagTXTLAYOUT(const tagTXTLAYOUT&) = delete;
  tagTXTLAYOUT& operator=(const tagTXTLAYOUT&) = delete;

  std::string Name;            // compared exactly
  std::unique_ptr<TFont> Font;  // Height < 0: the pixel size is -Height
  int32_t X = 0;  // relative to (ImageX, ImageY) with a window image
  int32_t Y = 0;
  int32_t Rows = 0;
  int32_t Columns = 0;  // full-width characters per line
  int32_t LineSpacing = 0;
  int32_t CharSpacing = 0;
  int32_t Column = 0;     // position counter of the current text
  int32_t Line = 0;       // 0 at the top
  int32_t CharCount = 0;  // double-byte characters of the text
  int32_t LineStartX = 0;
  int32_t PenX = 0;  // top-left of the next character cell, in target coordinates
  int32_t PenY = 0;
  int32_t MaxCharWidth = 0;
  int32_t CharHeight = 0;
  int32_t Alignment = 0;  // 0 left, 1 right, 2 centred
  int16_t Index = 0;      // position in the compositor's Layouts
  int16_t TextColor = 0;  // ColorTable indexes
  int16_t ShadowColor = 0;
  int16_t OutlineColor = 0;
  TRect TextRect;
  std::string NameTag;              // the speaker name last shown on the window
  TDIBUnit* WindowImage = nullptr;  // not owned; null for a frameless layout
  int32_t ImageX = 0;
  int32_t ImageY = 0;
  std::unique_ptr<TDIBUnit> ComposedWindow;  // while set, the origin ignores the image position
  TDIBUnit* FaceUnit = nullptr;   // the scenario player's
  TDIBUnit* PlateUnit = nullptr;  // the scenario player's
  const char* Text = nullptr;     // not a copy: the caller keeps it alive while it is drawn
  // Set while a drawing is open, holding the font that was selected in the screen's surface
  // before it (which may be none).
  std::optional<platform::FontHandle> SavedFont;
  int32_t Descent = 0;
  TDIBUnit* Target = nullptr;     // the unit being drawn into
  TDIBUnit* RubySheet = nullptr;  // 8-bit sheet of 10 × 11 ruby cells, 16 per row; not owned
  TFontCash* Cache = nullptr;     // the compositor's, another layout's or the layout's own
  bool OwnsCache = false;

  int32_t PixelSize() const { return -Font->Height; }
};
