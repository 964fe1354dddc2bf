#pragma once
// A drawing target in memory, for running the engine without a window.
#include <cstdint>
#include <vector>

#include "platform/draw_target.h"

namespace platform {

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
