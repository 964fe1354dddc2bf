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

}  // namespace platform
