// The picture on an area of another size: where it lands, how rectangles and points map,
// and the bilinear scaler against a reference computed in floating point.
#include "platform/picture_scaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using platform::BilinearScaler;
using platform::PicturePlacement;
using platform::Rect;

TEST(PicturePlacement, FitsWithTheAspectKept) {
  struct Case {
    int32_t area_w, area_h;
    Rect placed;
  } cases[] = {
      {800, 600, {0, 0, 800, 600}},         // the window: no scaling
      {1920, 1080, {240, 0, 1680, 1080}},   // bars left and right
      {1280, 720, {160, 0, 1120, 720}},
      {1024, 768, {0, 0, 1024, 768}},       // the same aspect: no bars
      {3840, 2160, {480, 0, 3360, 2160}},
      {1600, 1200, {0, 0, 1600, 1200}},     // a window at scale 2
      {600, 1000, {0, 275, 600, 725}},      // bars above and below
      {801, 600, {0, 0, 800, 600}},         // one spare column: left at 0, the rest black
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.area_w) + "x" + std::to_string(c.area_h));
    PicturePlacement p = PicturePlacement::Fit(800, 600, c.area_w, c.area_h);
    EXPECT_EQ(p.placed, c.placed);
    EXPECT_EQ(p.Scaled(), c.placed.Width() != 800);
  }
}

// A picture rectangle covers the area pixels that its filtered pixels reach; a point of the
// area maps back into the picture, and one in a bar says so.
TEST(PicturePlacement, MapsBothWays) {
  PicturePlacement p = PicturePlacement::Fit(800, 600, 1920, 1080);  // 1.8 times, 240 left
  EXPECT_EQ(p.ToArea({0, 0, 800, 600}), p.placed);
  Rect a = p.ToArea({100, 200, 101, 201});
  // The pixel spans 180..181.8 across; the filter reaches one picture pixel further.
  EXPECT_LE(a.left, 240 + 178);
  EXPECT_GE(a.right, 240 + 184);
  EXPECT_LE(a.top, 358);
  EXPECT_GE(a.bottom, 364);
  EXPECT_LT(a.Width(), 12);
  EXPECT_EQ(PicturePlacement::Fit(800, 600, 800, 600).ToArea({10, 20, 30, 40}), (Rect{9, 19, 31, 41}));
  EXPECT_EQ(p.ToArea({0, 0, 0, 10}), Rect{});
  int32_t x, y;
  EXPECT_TRUE(p.ToPicture(240, 0, x, y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_TRUE(p.ToPicture(240 + 1440 - 0.5, 1079.5, x, y));
  EXPECT_EQ(x, 799);
  EXPECT_EQ(y, 599);
  EXPECT_TRUE(p.ToPicture(240 + 900, 540, x, y));
  EXPECT_EQ(x, 500);
  EXPECT_EQ(y, 300);
  EXPECT_FALSE(p.ToPicture(100, 500, x, y));  // the left bar: clamped to the edge
  EXPECT_EQ(x, 0);
  EXPECT_FALSE(p.ToPicture(1700, 500, x, y));
  EXPECT_EQ(x, 799);
}

uint32_t channel(uint32_t p, int c) { return (p >> (8 * c)) & 255; }

// Bilinear with pixel centres aligned, in doubles.
double reference(const std::vector<uint32_t>& src, int sw, int sh, int dw, int dh, int x, int y, int c) {
  auto coord = [](int d, int s, int dsize) {
    double f = (d + 0.5) * s / dsize - 0.5;
    return std::clamp(f, 0.0, double(s - 1));
  };
  double fx = coord(x, sw, dw), fy = coord(y, sh, dh);
  int x0 = int(fx), y0 = int(fy);
  int x1 = std::min(x0 + 1, sw - 1), y1 = std::min(y0 + 1, sh - 1);
  double wx = fx - x0, wy = fy - y0;
  auto at = [&](int px, int py) { return double(channel(src[size_t(py) * sw + px], c)); };
  double top = at(x0, y0) * (1 - wx) + at(x1, y0) * wx;
  double bottom = at(x0, y1) * (1 - wx) + at(x1, y1) * wx;
  return top * (1 - wy) + bottom * wy;
}

TEST(BilinearScaler, MatchesTheReference) {
  struct Case {
    int sw, sh, dw, dh;
  } cases[] = {{800, 600, 1440, 1080}, {64, 48, 200, 150}, {37, 23, 111, 69}, {16, 12, 16, 12}, {1, 1, 7, 5},
               {80, 60, 50, 37}};  // enlargements, the same size, a single pixel, a reduction
  std::mt19937 random(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dw) + "x" + std::to_string(c.dh));
    std::vector<uint32_t> src(size_t(c.sw) * c.sh);
    for (uint32_t& p : src) p = random() & 0xFFFFFF;
    std::vector<uint32_t> dst(size_t(c.dw) * c.dh, 0xFF000000u);
    BilinearScaler scaler;
    scaler.Scale(src.data(), c.sw, c.sh, c.sw * 4, dst.data(), c.dw, c.dh, c.dw * 4, {0, 0, c.dw, c.dh});
    int worst = 0;
    for (int y = 0; y < c.dh; ++y)
      for (int x = 0; x < c.dw; ++x) {
        uint32_t p = dst[size_t(y) * c.dw + x];
        ASSERT_EQ(p >> 24, 0u);
        for (int ch = 0; ch < 3; ++ch)
          worst = std::max(worst, int(std::lround(std::abs(channel(p, ch) - reference(src, c.sw, c.sh, c.dw, c.dh, x, y, ch)))));
      }
    // 8-bit weights, rounded in both passes: at most two steps from the exact value.
    EXPECT_LE(worst, 2);
  }
}

// An edge between two colours comes out as a ramp (filtered, not the nearest pixel), and an
// identical size copies exactly.
TEST(BilinearScaler, FiltersEdges) {
  std::vector<uint32_t> src = {0x000000, 0x000000, 0xFFFFFF, 0xFFFFFF};  // one row
  std::vector<uint32_t> dst(16);
  BilinearScaler scaler;
  scaler.Scale(src.data(), 4, 1, 16, dst.data(), 16, 1, 64, {0, 0, 16, 1});
  int between = 0;
  for (uint32_t p : dst) between += p != 0 && p != 0xFFFFFF;
  EXPECT_GE(between, 2);
  for (size_t i = 1; i < dst.size(); ++i) EXPECT_GE(dst[i] & 255, dst[i - 1] & 255);
  std::vector<uint32_t> same(4);
  scaler.Scale(src.data(), 4, 1, 16, same.data(), 4, 1, 16, {0, 0, 4, 1});
  EXPECT_EQ(same, src);
}

// Scaling a region writes exactly the pixels a whole scale gives there, and nothing else.
TEST(BilinearScaler, RegionsAgreeWithTheWhole) {
  const int sw = 80, sh = 60, dw = 144, dh = 108;
  std::vector<uint32_t> src(size_t(sw) * sh);
  std::mt19937 random(3);
  for (uint32_t& p : src) p = random() & 0xFFFFFF;
  std::vector<uint32_t> whole(size_t(dw) * dh), part(size_t(dw) * dh, 0xABCDEF);
  BilinearScaler a, b;
  a.Scale(src.data(), sw, sh, sw * 4, whole.data(), dw, dh, dw * 4, {0, 0, dw, dh});
  Rect r{13, 29, 101, 77};
  b.Scale(src.data(), sw, sh, sw * 4, part.data(), dw, dh, dw * 4, r);
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x) {
      bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      ASSERT_EQ(part[size_t(y) * dw + x], inside ? whole[size_t(y) * dw + x] : 0xABCDEFu) << x << "," << y;
    }
}

TEST(BilinearScaler, Bgr24ToWords) {
  const uint8_t bgr[] = {1, 2, 3, 250, 251, 252};
  uint32_t out[2];
  platform::bgr24_to_xrgb32(bgr, out, 2);
  EXPECT_EQ(out[0], 0x030201u);
  EXPECT_EQ(out[1], 0xFCFBFAu);
}

}  // namespace
