/*
 * Draws rounded outlines into small in-memory units and reads the pixels back, so a change in
 * shape, pen width or clipping shows up as a wrong pixel. The stroke tests call stroke_round_rect
 * on a TDIBUnit, one checks the point list of round_rect_outline by itself, and the last goes
 * through TDIBBox, which adds the need for a screen, pen and brush and keeps the dirty rectangle.
 * Rectangles are half open: {1, 1, 6, 6} inks columns 1 to 5.
 */
#include "engine/presentation/compositor/round_rect.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/presentation/compositor/dib_box.h"

namespace {

constexpr uint32_t kBlue = 0xFF0000;  // red | green << 8 | blue << 16

// Reads the first byte of the pixel, its blue lane, so it recognises strokes in kBlue only; yellow
// ink, whose blue is 0, counts as blank.
bool inked(const TDIBUnit& u, int x, int y) { return TDIBBox::PixelAddress(&u, x, y)[0] == 255; }

std::vector<std::string> picture(const TDIBUnit& u) {
  std::vector<std::string> rows;
  for (int y = 0; y < u.Height; ++y) {
    std::string row;
    for (int x = 0; x < u.Width; ++x) row += inked(u, x, y) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

TEST(RoundRect, OnePixelPenShapes) {
  struct Case {
    const char* what;
    TRect rect;
    int ew, eh;
    std::vector<std::string> expected;
  } cases[] = {
      {"a circle: corners as large as the box", {1, 1, 6, 6}, 5, 5,
       {".......", "..###..", ".#...#.", ".#...#.", ".#...#.", "..###..", "......."}},
      {"corners of 2 or less are square", {1, 1, 6, 5}, 2, 2,
       {".......", ".#####.", ".#...#.", ".#...#.", ".#####.", "......."}},
      {"an inverted rectangle is put in order", {6, 5, 1, 1}, 0, 0,
       {".......", ".#####.", ".#...#.", ".#...#.", ".#####.", "......."}},
      {"corner sizes are cut to the box", {1, 1, 6, 6}, 40, -40,
       {".......", "..###..", ".#...#.", ".#...#.", ".#...#.", "..###..", "......."}},
      {"nothing without width", {3, 1, 3, 6}, 2, 2, {".......", ".......", "......."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDIBUnit u;
    u.Create(7, int(c.expected.size()), 24);
    stroke_round_rect(&u, c.rect, c.ew, c.eh, TPen{PS_SOLID, 1, kBlue});
    EXPECT_EQ(picture(u), c.expected);
  }
}

TEST(RoundRect, AWidePenIsCentredOnTheOutline) {
  // The history's voice mark: pen 2, corners 32 × 32.
  const TRect r{10, 10, 70, 60};
  TDIBUnit u;
  u.Create(80, 70, 24);
  stroke_round_rect(&u, r, 32, 32, TPen{PS_SOLID, 2, kBlue});
  // A pen of 2 covers the outline pixel and the one before it. The top line runs on row 10, so
  // rows 9 and 10 are inked; the bottom line runs on row 59, the last inside the rectangle, so
  // rows 58 and 59 are.
  const struct {
    const char* edge;
    int x, y;
    bool in;
  } probes[] = {
      {"top", 40, 8, false},    {"top", 40, 9, true},     {"top", 40, 10, true},   {"top", 40, 11, false},
      {"bottom", 40, 57, false}, {"bottom", 40, 58, true}, {"bottom", 40, 59, true}, {"bottom", 40, 60, false},
      {"left", 8, 35, false},   {"left", 9, 35, true},    {"left", 10, 35, true},  {"left", 11, 35, false},
      {"right", 67, 35, false}, {"right", 68, 35, true},  {"right", 69, 35, true}, {"right", 70, 35, false},
      {"corner", 10, 10, false}, {"corner", 69, 59, false},
  };
  for (const auto& p : probes) {
    SCOPED_TRACE(::testing::Message() << p.edge << " " << p.x << "," << p.y);
    EXPECT_EQ(inked(u, p.x, p.y), p.in);
  }
  // The pen reaches one pixel further up and left, so the stroke mirrors about a line half
  // a pixel before the figure's centre.
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 80; ++x) {
      // Across, the mirror of x is 78 - x: the left edge's columns 9 and 10 map to 69 and 68, the
      // right edge's. Pixels whose mirror falls outside the unit are skipped.
      const int mx = r.left + r.right - 2 - x, my = r.top + r.bottom - 2 - y;
      if (mx < 0 || mx >= 80 || my < 0 || my >= 70) continue;
      ASSERT_EQ(inked(u, x, y), inked(u, mx, y)) << x << "," << y;
      ASSERT_EQ(inked(u, x, y), inked(u, x, my)) << x << "," << y;
    }
  // A corner crosses its diagonal once.
  int band = 0, runs = 0;
  for (int d = 0; d < 20; ++d) {
    const bool in = inked(u, 10 + d, 10 + d);
    if (in && (d == 0 || !inked(u, 10 + d - 1, 10 + d - 1))) ++runs;
    band += in;
  }
  EXPECT_EQ(runs, 1);
  EXPECT_GE(band, 1);
  EXPECT_LE(band, 3);
}

TEST(RoundRect, CornerArcsFollowTheirEllipse) {
  const TRect r{0, 0, 101, 61};
  const int ew = 41, eh = 31;
  const std::vector<RectPoint> points = round_rect_outline(r, ew, eh);
  ASSERT_FALSE(points.empty());
  // Corner sizes count pixels, so 41 across leaves a radius of 20 between pixel centres and 31
  // down one of 15; the top-left ellipse is then centred on (20, 15).
  const double rx = (ew - 1) / 2.0, ry = (eh - 1) / 2.0;
  int on_arcs = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const RectPoint p = points[i], q = points[(i + 1) % points.size()];
    // Consecutive points touch, or lie on one straight edge.
    EXPECT_TRUE((std::abs(p.x - q.x) <= 1 && std::abs(p.y - q.y) <= 1) || p.x == q.x || p.y == q.y) << i;
    // The top-left arc: every point within a pixel of the ellipse.
    if (p.x < rx && p.y < ry) {
      const double nx = (p.x - rx) / rx, ny = (p.y - ry) / ry;
      // Being a pixel off changes the sum by about 2 / radius, so the tolerance follows the
      // smaller radius: 2.5 / 15 is about 0.17.
      const double slack = 1.0 / std::min(rx, ry);
      EXPECT_NEAR(nx * nx + ny * ny, 1.0, 2.5 * slack) << p.x << "," << p.y;
      ++on_arcs;
    }
  }
  EXPECT_GT(on_arcs, 20);
}

TEST(RoundRect, PenStylesAndClipping) {
  TDIBUnit u;
  u.Create(20, 20, 24);
  stroke_round_rect(&u, TRect{2, 2, 12, 12}, 4, 4, TPen{PS_NULL, 2, kBlue});
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_FALSE(inked(u, x, y));

  // Inside-frame: a pen of 3 stays within the rectangle.
  stroke_round_rect(&u, TRect{2, 2, 12, 12}, 0, 0, TPen{PS_INSIDEFRAME, 3, kBlue});
  EXPECT_TRUE(inked(u, 2, 6));
  EXPECT_TRUE(inked(u, 4, 6));
  EXPECT_FALSE(inked(u, 5, 6));
  EXPECT_FALSE(inked(u, 1, 6));
  EXPECT_TRUE(inked(u, 11, 6));
  EXPECT_FALSE(inked(u, 12, 6));

  // A frame far larger than the unit, and one hanging off every edge: cut, never overrun
  // (the sanitizers watch the unit's memory).
  TDIBUnit v;
  v.Create(16, 16, 32);
  stroke_round_rect(&v, TRect{-100000, -100000, 100000, 100000}, 32, 32, TPen{PS_SOLID, 2, kBlue});
  stroke_round_rect(&v, TRect{-1, -1, 17, 17}, 8, 8, TPen{PS_SOLID, 4, kBlue});
  // The top line lies on row -1 and the right line on column 16, both outside the unit, so this
  // ink comes from the pen's width alone.
  EXPECT_TRUE(inked(v, 8, 0));
  EXPECT_TRUE(inked(v, 15, 8));
  EXPECT_FALSE(inked(v, 8, 8));
}

TEST(RoundRect, DrawRoundRectNeedsPenAndBrushAndMarksTheScreen) {
  TDIBBox box;
  box.DrawRoundRect(TRect{1, 1, 5, 5}, 2, 2);  // no screen
  box.CreateScreen(40, 30);
  box.SetPen(PS_SOLID, 2, kBlue);
  box.DrawRoundRect(TRect{10, 10, 30, 20}, 8, 8);  // no brush yet
  EXPECT_TRUE(box.Screen->Dirty.Empty());
  EXPECT_FALSE(inked(*box.Screen, 20, 10));

  box.SetHollowBrush();
  ASSERT_NE(box.Brush, nullptr);
  EXPECT_EQ(box.Brush->Style, BS_NULL);
  box.DrawRoundRect(TRect{10, 10, 30, 20}, 8, 8);
  EXPECT_TRUE(inked(*box.Screen, 20, 10));
  EXPECT_FALSE(inked(*box.Screen, 20, 15));  // hollow
  // The dirty box is the rectangle widened by the pen width of 2 on each side, with inclusive
  // maxima: 10 - 2 = 8 and 30 + 2 - 1 = 31. It may exceed the ink, which starts at column 9.
  EXPECT_EQ(box.Screen->Dirty.MinX, 8);
  EXPECT_EQ(box.Screen->Dirty.MinY, 8);
  EXPECT_EQ(box.Screen->Dirty.MaxX, 31);
  EXPECT_EQ(box.Screen->Dirty.MaxY, 21);

  // A new pen replaces the old one.
  box.SetPen(PS_SOLID, 1, 0x00FFFF);  // yellow: red and green
  box.DrawRoundRect(TRect{10, 10, 30, 20}, 8, 8);
  // A pen of 1 covers row 10 alone, so row 9 keeps the blue of the earlier stroke while row 10
  // turns yellow, stored as blue, green, red.
  const uint8_t* p = TDIBBox::PixelAddress(box.Screen, 20, 10);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[1], 255);
  EXPECT_EQ(p[2], 255);
  EXPECT_EQ(TDIBBox::PixelAddress(box.Screen, 20, 9)[0], 255);  // the old pen's outer pixel stays
}
