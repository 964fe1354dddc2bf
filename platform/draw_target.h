#pragma once
// A drawing target that finished pictures are copied into: the window (with the shell), or
// memory (tests, thumbnails). Copies clip to both the source surface and the target, as
// GDI's BitBlt did, so an off-screen or negative rectangle copies only what lies inside.
#include <cstdint>
#include <vector>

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

// A target in memory: 24-bit rows, top-down, three bytes per pixel without padding. It
// records every rectangle it was given.
class MemoryDrawTarget : public DrawTarget {
 public:
  struct Copy {
    int sx, sy, dx, dy, w, h;
  };

  MemoryDrawTarget(int width, int height);
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void CopyRect(const Surface& src, int sx, int sy, int dx, int dy, int w, int h) override;

  const uint8_t* Pixel(int x, int y) const { return pixels.data() + (size_t(y) * width_ + x) * 3; }

  std::vector<uint8_t> pixels;
  std::vector<Copy> copies;

 private:
  int width_;
  int height_;
};

}  // namespace platform
