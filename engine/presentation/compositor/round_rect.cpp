#include "engine/presentation/compositor/round_rect.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// One quarter of the ellipse inscribed in a box of w × h pixels, from the middle of its
// right side down to the middle of its bottom, in box coordinates. This is the integer
// midpoint walk for ellipses given by their bounding box (even sizes have their centre
// between two pixels), with GDI's order of the two steps.
std::vector<RectPoint> ellipse_quarter(int32_t w, int32_t h) {
  const int64_t a = w - 1, b = h - 1;
  const int64_t step_x = 8 * b * b, step_y = 8 * a * a;
  int64_t dx = 4 * b * b * (1 - a);
  int64_t dy = 4 * a * a * (1 + (b & 1));
  int64_t err = dx + dy + a * a * (b & 1);
  std::vector<RectPoint> q;
  RectPoint p{int32_t(a), h / 2};
  while (p.x >= w / 2) {
    q.push_back(p);
    const int64_t e2 = 2 * err;
    if (e2 >= dx) {
      --p.x;
      dx += step_x;
      err += dx;
    }
    if (e2 <= dy) {
      ++p.y;
      dy += step_y;
      err += dy;
    }
  }
  return q;
}

// The pixels a pen of width w covers around an outline pixel, relative to it.
struct Nib {
  int32_t lo, hi;
  std::vector<uint8_t> in;  // (hi - lo + 1)² flags, rows top-down

  explicit Nib(int32_t w) : lo(-(w / 2)), hi((w - 1) / 2) {
    const int32_t n = hi - lo + 1, twice_centre = lo + hi;
    in.resize(size_t(n) * size_t(n));
    for (int32_t y = 0; y < n; ++y)
      for (int32_t x = 0; x < n; ++x) {
        const int64_t ex = 2 * int64_t(lo + x) - twice_centre, ey = 2 * int64_t(lo + y) - twice_centre;
        in[size_t(y) * size_t(n) + size_t(x)] = ex * ex + ey * ey <= int64_t(w) * w;
      }
  }
};

// Pixels to be drawn, over the part of the unit that the stroke can reach.
struct Mask {
  int32_t x0, y0, x1, y1;  // exclusive right and bottom
  std::vector<uint8_t> bits;

  bool Empty() const { return x1 <= x0 || y1 <= y0; }
  void Stamp(int32_t x, int32_t y, const Nib& nib) {
    const int32_t n = nib.hi - nib.lo + 1;
    for (int32_t j = 0; j < n; ++j) {
      const int32_t py = y + nib.lo + j;
      if (py < y0 || py >= y1) continue;
      for (int32_t i = 0; i < n; ++i) {
        const int32_t px = x + nib.lo + i;
        if (px < x0 || px >= x1 || !nib.in[size_t(j) * size_t(n) + size_t(i)]) continue;
        bits[size_t(py - y0) * size_t(x1 - x0) + size_t(px - x0)] = 1;
      }
    }
  }
  // Every pixel of the segment from a to b, both ends included. Straight edges can be long,
  // so they are cut to the mask (widened by the nib) before they are walked.
  void Segment(RectPoint a, RectPoint b, const Nib& nib) {
    if (a.y == b.y || a.x == b.x) {
      const bool horizontal = a.y == b.y;
      int32_t from = horizontal ? std::min(a.x, b.x) : std::min(a.y, b.y);
      int32_t to = horizontal ? std::max(a.x, b.x) : std::max(a.y, b.y);
      from = std::max(from, (horizontal ? x0 : y0) - nib.hi);
      to = std::min(to, (horizontal ? x1 : y1) - 1 - nib.lo);
      for (int32_t v = from; v <= to; ++v) horizontal ? Stamp(v, a.y, nib) : Stamp(a.x, v, nib);
      return;
    }
    // Arc steps: short diagonal runs.
    const int32_t sx = b.x > a.x ? 1 : -1, sy = b.y > a.y ? 1 : -1;
    const int32_t ddx = std::abs(b.x - a.x), ddy = -std::abs(b.y - a.y);
    int32_t err = ddx + ddy;
    for (RectPoint p = a;;) {
      Stamp(p.x, p.y, nib);
      if (p.x == b.x && p.y == b.y) break;
      const int32_t e2 = 2 * err;
      if (e2 >= ddy) err += ddy, p.x += sx;
      if (e2 <= ddx) err += ddx, p.y += sy;
    }
  }
};

}  // namespace

std::vector<RectPoint> round_rect_outline(TRect r, int32_t ew, int32_t eh) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  const int32_t width = r.right - r.left, height = r.bottom - r.top;
  if (width == 0 || height == 0) return {};
  ew = std::min(width, std::abs(ew));
  eh = std::min(height, std::abs(eh));
  if (ew <= 2 || eh <= 2)
    return {{r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}, {r.left, r.top}, {r.right - 1, r.top}};

  // The bottom-right corner, then its mirror images: bottom-left, top-left, top-right.
  std::vector<RectPoint> q = ellipse_quarter(ew, eh);
  std::vector<RectPoint> out;
  out.reserve(q.size() * 4);
  for (const RectPoint& p : q) out.push_back({r.right - ew + p.x, r.bottom - eh + p.y});
  for (size_t i = q.size(); i-- > 0;) out.push_back({r.left + r.right - 1 - out[i].x, out[i].y});
  const size_t half = out.size();
  for (size_t i = half; i-- > 0;) out.push_back({out[i].x, r.top + r.bottom - 1 - out[i].y});
  return out;
}

void stroke_round_rect(TDIBUnit* unit, const TRect& rect, int32_t ew, int32_t eh, const TPen& pen) {
  if (unit == nullptr || unit->Pixels == nullptr || pen.Style == PS_NULL) return;
  if (unit->BytesPerPixel != 3 && unit->BytesPerPixel != 4) return;
  const int32_t w = std::max(pen.Width, 1);
  TRect r = rect;
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  if (pen.Style == PS_INSIDEFRAME && w > 1) {
    r.left += w / 2;
    r.top += w / 2;
    r.right -= (w - 1) / 2;
    r.bottom -= (w - 1) / 2;
  }
  const std::vector<RectPoint> points = round_rect_outline(r, ew, eh);
  if (points.empty()) return;

  const Nib nib(w);
  Mask m;
  m.x0 = int32_t(std::max<int64_t>(0, int64_t(r.left) + nib.lo));
  m.y0 = int32_t(std::max<int64_t>(0, int64_t(r.top) + nib.lo));
  m.x1 = int32_t(std::min<int64_t>(unit->Width, int64_t(r.right) + nib.hi + 1));
  m.y1 = int32_t(std::min<int64_t>(unit->Height, int64_t(r.bottom) + nib.hi + 1));
  if (m.Empty()) return;
  m.bits.assign(size_t(m.x1 - m.x0) * size_t(m.y1 - m.y0), 0);
  for (size_t i = 0; i < points.size(); ++i) m.Segment(points[i], points[(i + 1) % points.size()], nib);

  const uint8_t blue = uint8_t(pen.Color >> 16), green = uint8_t(pen.Color >> 8), red = uint8_t(pen.Color);
  const int32_t bpp = unit->BytesPerPixel, mw = m.x1 - m.x0;
  for (int32_t y = m.y0; y < m.y1; ++y) {
    const uint8_t* row = m.bits.data() + size_t(y - m.y0) * size_t(mw);
    uint8_t* d = unit->Pixels + size_t(unit->Height - 1 - y) * size_t(unit->Stride) + size_t(m.x0) * size_t(bpp);
    for (int32_t x = 0; x < mw; ++x, d += bpp)
      if (row[x]) d[0] = blue, d[1] = green, d[2] = red;
  }
}
