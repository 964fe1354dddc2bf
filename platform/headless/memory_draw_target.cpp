/*
 * Copies rectangles into the packed pixel buffer without clipping, so they must fit both source
 * and target.
 */
#include "platform/headless/memory_draw_target.h"

#include <algorithm>

namespace platform {

MemoryDrawTarget::MemoryDrawTarget(int width, int height)
    : pixels(size_t(std::max(width, 0)) * size_t(std::max(height, 0)) * 3, 0), width_(width), height_(height) {}

void MemoryDrawTarget::CopyRect(const Surface& src, int sx, int sy, int dx, int dy, int w, int h) {
  copies.push_back({sx, sy, dx, dy, w, h});
  const int bpp = src.bits_per_pixel / 8;
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = src.Row(sy + y) + size_t(sx) * bpp;
    // With width 10, dx 2 and dy 1, the first row starts at byte (10 + 2) * 3 = 36.
    uint8_t* d = pixels.data() + (size_t(dy + y) * width_ + dx) * 3;
    for (int x = 0; x < w; ++x, s += bpp, d += 3) d[0] = s[0], d[1] = s[1], d[2] = s[2];
  }
}

}  // namespace platform
