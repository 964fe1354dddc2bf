#pragma once
// A drawing target that finished pictures are copied into: the window (with the shell), or
// memory (platform/headless/memory_draw_target.h). Copies clip to both the source surface
// and the target, as GDI's BitBlt did, so an off-screen or negative rectangle copies only
// what lies inside.
#include <cstdint>

#include "platform/surface.h"

namespace platform {

class DrawTarget {
 public:
  virtual ~DrawTarget() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // w × h pixels of a 24- or 32-bit src from (sx, sy) to (dx, dy), rows counted from the
  // top; the rectangle lies inside both.
  virtual void CopyRect(const Surface& src, int sx, int sy, int dx, int dy, int w, int h) = 0;
};

// BitBlt with SRCCOPY: cuts the rectangle to both surfaces and copies what is left.
void bit_blt(DrawTarget& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy);

}  // namespace platform
