#pragma once
// The compositor's pen and brush, and a rasteriser of rounded-rectangle outlines on DIB
// units that puts its pixels where GDI's RoundRect puts them: the figure covers
// left..right - 1 and top..bottom - 1, its corners are the arcs of an ellipse of the corner
// size, and a wide pen is centred on that one-pixel outline (an even width reaching one
// pixel further up and left than down and right).
#include <cstdint>
#include <vector>

#include "engine/presentation/image/dib_unit.h"
#include "engine/presentation/image/rect.h"

constexpr int32_t PS_SOLID = 0;
constexpr int32_t PS_DASH = 1;
constexpr int32_t PS_DOT = 2;
constexpr int32_t PS_DASHDOT = 3;
constexpr int32_t PS_DASHDOTDOT = 4;
constexpr int32_t PS_NULL = 5;
constexpr int32_t PS_INSIDEFRAME = 6;

constexpr uint32_t BS_SOLID = 0;
constexpr uint32_t BS_NULL = 1;
constexpr uint32_t BS_HOLLOW = BS_NULL;

// Colours are colour values: red | green << 8 | blue << 16.
struct TPen {
  int32_t Style = PS_SOLID;
  int32_t Width = 1;  // below 1 counts as 1
  uint32_t Color = 0;
};

struct TBrush {
  uint32_t Style = BS_SOLID;
  uint32_t Color = 0;
  uintptr_t Hatch = 0;
};

struct RectPoint {
  int32_t x;
  int32_t y;
};

// The one-pixel closed outline of RoundRect (left, top, right, bottom, ew, eh), in order
// around the figure (consecutive points are 8-connected or joined by a straight edge).
// Empty for a rectangle without width or height; inverted rectangles are put in order.
// Corner sizes of 2 or less give a plain rectangle.
std::vector<RectPoint> round_rect_outline(TRect r, int32_t ew, int32_t eh);

// Strokes the outline with pen into a unit of 3 or 4 bytes per pixel (the colour bytes only),
// cut to the unit. Nothing for PS_NULL; PS_INSIDEFRAME keeps a wide pen inside the
// rectangle. Dashed styles draw solid. The brush is not drawn: the only brush of this
// system is hollow.
void stroke_round_rect(TDIBUnit* unit, const TRect& rect, int32_t ew, int32_t eh, const TPen& pen);
