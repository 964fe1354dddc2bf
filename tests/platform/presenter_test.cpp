/*
 * Checks blitting, filling, loss and restoring of 24-bit surfaces, then the primary surface that
 * stands for a window's client area. The source picture carries coordinates in its pixels, so a
 * test can read from the destination which source pixel arrived there. For the primary the order
 * matters: the presenter needs a window first, and a clipper on that same window must be set
 * before a blit is accepted.
 */
#include <gtest/gtest.h>

#include "platform/presenter.h"
#include "platform/headless/memory_window.h"

using namespace platform;

namespace {

// A source whose every pixel names its own place: B = x, G = y, R = 7.
std::unique_ptr<PresentSurface> coordinates(int32_t w, int32_t h) {
  auto s = std::make_unique<PresentSurface>(w, h);
  // Coordinates go into single bytes, so they stay distinct only up to 256 a side; the tests use
  // 16 and 32.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = s->Row(y) + x * 3;
      p[0] = uint8_t(x);
      p[1] = uint8_t(y);
      p[2] = 7;
    }
  return s;
}

// The source pixel that landed at (x, y), as (x, y); (-1, -1) for an untouched pixel.
std::pair<int, int> origin_of(const PresentSurface& s, int32_t x, int32_t y) {
  const uint8_t* p = s.Row(y) + x * 3;
  // The 7 marks a drawn pixel, which works because a new surface starts out zeroed. A fill whose
  // red is 7 would be mistaken for a copy.
  if (p[2] != 7) return {-1, -1};
  return {p[0], p[1]};
}

TEST(PresentSurface, BltCopiesScalesAndClips) {
  // Scaling takes the source pixel under the centre of the destination pixel: halving maps 0 to
  // 0.5 * 2 = 1, doubling maps 2 to 2.5 / 2, cut to 1. Clipping must not shift this mapping: in
  // "clipped and scaled", column 0 lies 10 past the left edge, so it shows 10.5 * 20 / 40, cut to
  // 5.
  struct Case {
    const char* name;
    Rect dst;
    Rect src;
    // (destination point, source point it must show)
    std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> expect;
  } cases[] = {
      {"same size at an offset", {10, 5, 20, 15}, {2, 3, 12, 13},
       {{{10, 5}, {2, 3}}, {{19, 14}, {11, 12}}, {{9, 5}, {-1, -1}}, {{20, 14}, {-1, -1}}}},
      {"twice as large", {0, 0, 20, 20}, {0, 0, 10, 10},
       {{{0, 0}, {0, 0}}, {{1, 1}, {0, 0}}, {{2, 3}, {1, 1}}, {{19, 19}, {9, 9}}}},
      {"half as large", {0, 0, 8, 8}, {0, 0, 16, 16}, {{{0, 0}, {1, 1}}, {{7, 7}, {15, 15}}}},
      {"clipped at the top left", {-5, -5, 5, 5}, {0, 0, 10, 10}, {{{0, 0}, {5, 5}}, {{4, 4}, {9, 9}}}},
      {"clipped and scaled", {-10, 0, 30, 40}, {0, 0, 20, 20}, {{{0, 0}, {5, 0}}, {{29, 39}, {19, 19}}}},
      {"clipped at the bottom right", {60, 40, 80, 60}, {0, 0, 20, 20}, {{{63, 47}, {3, 7}}}},
  };
  auto src = coordinates(32, 32);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PresentSurface dst(64, 48);
    ASSERT_EQ(dst.Blt(&c.dst, *src, &c.src), BltResult::Ok);
    for (const auto& [at, from] : c.expect) {
      SCOPED_TRACE(testing::Message() << at.first << "," << at.second);
      EXPECT_EQ(origin_of(dst, at.first, at.second), from);
    }
  }
}

TEST(PresentSurface, BltRefusesRectanglesOutsideTheSourceAndLostSurfaces) {
  auto src = coordinates(16, 16);
  PresentSurface dst(16, 16);
  // With a 16 by 16 source, 17 is one past the allowed right edge, while whole ends exactly on it;
  // empty has no width.
  Rect outside{8, 8, 17, 16}, empty{4, 4, 4, 8}, negative{-1, 0, 4, 4}, whole{0, 0, 16, 16};
  EXPECT_EQ(dst.Blt(nullptr, *src, &outside), BltResult::Failed);
  EXPECT_EQ(dst.Blt(nullptr, *src, &negative), BltResult::Failed);
  EXPECT_EQ(dst.Blt(&empty, *src, nullptr), BltResult::Failed);
  EXPECT_EQ(origin_of(dst, 0, 0), std::make_pair(-1, -1));

  // Unlike the empty rectangle, this one is well formed and merely lies off the surface.
  Rect far{100, 100, 116, 116};
  EXPECT_EQ(dst.Blt(&far, *src, &whole), BltResult::Ok) << "a blit clipped away draws nothing";

  dst.Lose();
  EXPECT_EQ(dst.Blt(nullptr, *src, nullptr), BltResult::SurfaceLost);
  EXPECT_EQ(dst.ColorFill(nullptr, 0), BltResult::SurfaceLost);
  EXPECT_TRUE(dst.Restore());
  EXPECT_EQ(dst.Blt(nullptr, *src, nullptr), BltResult::Ok);
  EXPECT_EQ(origin_of(dst, 15, 15), std::make_pair(15, 15));
}

TEST(PresentSurface, ColorFillWritesBlueGreenRedInsideTheRectangle) {
  PresentSurface s(5, 3);  // stride 16: the row padding stays untouched
  // The right edge 9 is cut to the width 5, so columns 1 to 4 are filled, bytes 3 to 14 of the
  // row. Byte 15 is padding, since 5 * 3 = 15 is rounded up to 16.
  Rect r{1, 1, 9, 2};
  ASSERT_EQ(s.ColorFill(&r, 0x112233), BltResult::Ok);
  EXPECT_EQ(s.Row(1)[3], 0x33);
  EXPECT_EQ(s.Row(1)[4], 0x22);
  EXPECT_EQ(s.Row(1)[5], 0x11);
  EXPECT_EQ(s.Row(1)[14], 0x11);
  EXPECT_EQ(s.Row(1)[15], 0) << "padding";
  EXPECT_EQ(s.Row(1)[0], 0);
  EXPECT_EQ(s.Row(0)[3], 0);
  EXPECT_EQ(s.Row(2)[3], 0);
}

TEST(PrimarySurface, StandsForTheClientAreaInScreenCoordinates) {
  MemoryWindow window(64, 48, 300, 200);
  SoftwarePresenter presenter;
  EXPECT_EQ(presenter.CreatePrimarySurface(), nullptr) << "no window yet";
  ASSERT_TRUE(presenter.SetCooperativeLevel(&window));
  auto primary = presenter.CreatePrimarySurface();
  ASSERT_NE(primary, nullptr);
  EXPECT_EQ(primary->Width(), 64);
  EXPECT_EQ(primary->Height(), 48);

  auto src = coordinates(32, 32);
  Rect dst{300, 200, 332, 232};
  EXPECT_EQ(primary->Blt(&dst, *src, nullptr), BltResult::Failed) << "a blit without a clipper is not confined";
  EXPECT_EQ(window.PrimaryTarget(), nullptr);

  auto clipper = presenter.CreateClipper();
  clipper->SetWindow(&window);
  primary->SetClipper(clipper.get());
  EXPECT_EQ(window.PrimaryTarget(), primary.get()) << "the window shows the target from now on";

  // Minus the client origin this runs from -10 to 22 both ways: the first ten source rows and
  // columns fall away, source 10 lands at 0 and source 31 at 21.
  Rect straddling{290, 190, 322, 222};  // reaches over the client area's top-left corner
  ASSERT_EQ(primary->Blt(&straddling, *src, nullptr), BltResult::Ok);
  EXPECT_EQ(origin_of(*primary, 0, 0), std::make_pair(10, 10));
  EXPECT_EQ(origin_of(*primary, 21, 21), std::make_pair(31, 31));
  EXPECT_EQ(origin_of(*primary, 22, 22), std::make_pair(-1, -1));
  EXPECT_EQ(window.invalidations, 1) << "each blit asks for a repaint";

  primary.reset();
  EXPECT_EQ(window.PrimaryTarget(), nullptr) << "a released target is never painted";
}

TEST(PrimarySurface, AClipperOfAnotherWindowDoesNotBindIt) {
  MemoryWindow window, other;
  SoftwarePresenter presenter;
  ASSERT_TRUE(presenter.SetCooperativeLevel(&window));
  auto primary = presenter.CreatePrimarySurface();
  PresentClipper clipper;
  clipper.SetWindow(&other);
  primary->SetClipper(&clipper);
  EXPECT_EQ(other.PrimaryTarget(), nullptr);
  EXPECT_EQ(window.PrimaryTarget(), nullptr);
}

TEST(SoftwarePresenter, RefusesAMissingWindowAndUnreasonableSizes) {
  SoftwarePresenter presenter;
  EXPECT_FALSE(presenter.SetCooperativeLevel(nullptr));
  EXPECT_EQ(presenter.CreateSurface(0, 10), nullptr);
  EXPECT_EQ(presenter.CreateSurface(10, -1), nullptr);
  EXPECT_EQ(presenter.CreateSurface(SoftwarePresenter::kMaxSurfaceSide + 1, 16), nullptr);
  auto s = presenter.CreateSurface(800, 600);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Stride(), 2400);
  EXPECT_EQ(s->Row(0)[0], 0);
  EXPECT_EQ(s->Row(599)[2399], 0);
  // A window without area is accepted, but yields no primary.
  MemoryWindow empty(0, 0);
  ASSERT_TRUE(presenter.SetCooperativeLevel(&empty));
  EXPECT_EQ(presenter.CreatePrimarySurface(), nullptr);
}

}  // namespace
