#include "platform/draw_target.h"

#include <algorithm>
#include <cstring>

namespace platform {

void bit_blt(DrawTarget& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy) {
  if (src.pixels == nullptr || (src.bits_per_pixel != 24 && src.bits_per_pixel != 32)) return;
  // Cut at the left and top of either surface, moving both corners alike.
  auto cut_low = [](int& d, int& s, int& size) {
    int shift = std::max({0, -d, -s});
    d += shift, s += shift, size -= shift;
  };
  cut_low(dx, sx, w);
  cut_low(dy, sy, h);
  w = std::min({w, dst.Width() - dx, src.width - sx});
  h = std::min({h, dst.Height() - dy, src.height - sy});
  if (w <= 0 || h <= 0) return;
  dst.CopyRect(src, sx, sy, dx, dy, w, h);
}

MemoryDrawTarget::MemoryDrawTarget(int width, int height)
    : pixels(size_t(std::max(width, 0)) * size_t(std::max(height, 0)) * 3, 0), width_(width), height_(height) {}

void MemoryDrawTarget::CopyRect(const Surface& src, int sx, int sy, int dx, int dy, int w, int h) {
  copies.push_back({sx, sy, dx, dy, w, h});
  const int bpp = src.bits_per_pixel / 8;
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = src.Row(sy + y) + size_t(sx) * bpp;
    uint8_t* d = pixels.data() + (size_t(dy + y) * width_ + dx) * 3;
    for (int x = 0; x < w; ++x, s += bpp, d += 3) d[0] = s[0], d[1] = s[1], d[2] = s[2];
  }
}

}  // namespace platform
