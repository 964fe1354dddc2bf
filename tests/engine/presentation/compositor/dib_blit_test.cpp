/*
 * Runs the pixel operations of TDIBBox on small units whose bytes carry their own coordinates, so
 * a misplaced or badly cut copy shows as wrong bytes. coded() builds such units, Box supplies a
 * compositor whose screen starts with an empty dirty rectangle, and expect_placed() compares a
 * whole destination with the one rectangle that should have changed. By convention tag 1 marks a
 * destination's own pixels and tag 2 the source's. Passing a null unit to an operation means the
 * screen, and several tests rely on that to see whether the screen was marked dirty. Table cases
 * run under SCOPED_TRACE, so a failure names its case.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "engine/presentation/compositor/dib_box.h"

namespace {

// Units whose pixels encode their coordinates: (x, y, tag) and, in 4-byte units, a fourth
// byte of the caller's choice.
std::unique_ptr<TDIBUnit> coded(int w, int h, int bits, uint8_t tag, uint8_t fourth = 0xEE) {
  auto u = std::make_unique<TDIBUnit>();
  u->Create(w, h, bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = TDIBBox::PixelAddress(u.get(), x, y);
      // Only the low byte of a coordinate is kept, so in a unit wider or taller than 256 pixels
      // the pattern repeats.
      p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = tag;
      if (u->BytesPerPixel == 4) p[3] = fourth;
    }
  return u;
}

// The address is read-only even for units a test may change; tests that set single bytes cast the
// const away.
const uint8_t* px(const TDIBUnit* u, int x, int y) { return TDIBBox::PixelAddress(u, x, y); }

// Owns a compositor with a screen of the given size. The dirty rectangle is emptied after
// creation, so a mark found later comes from the operation under test.
struct Box {
  std::unique_ptr<TDIBBox> box = std::make_unique<TDIBBox>();
  explicit Box(int w = 800, int h = 600) {
    box->CreateScreen(w, h);
    box->Screen->ResetDirty();
  }
  TDIBBox* operator->() { return box.get(); }
};

// Checks that dst shows src (tag 2) over [left, left + w) × [top, top + h), reading src from
// (sx, sy), and its own pixels (tag 1) elsewhere.
void expect_placed(const TDIBUnit* dst, int left, int top, int w, int h, int sx, int sy) {
  // Mismatches are counted and checked once, so a misplaced block gives one failure and not one
  // for each pixel. The fourth byte is not compared; tests that care about it check it themselves.
  int wrong = 0;
  for (int y = 0; y < dst->Height; ++y)
    for (int x = 0; x < dst->Width; ++x) {
      const uint8_t* p = px(dst, x, y);
      // The right and bottom edges are exclusive, so w = 0 puts no pixel inside and the whole unit
      // must still show its own pattern.
      bool inside = x >= left && x < left + w && y >= top && y < top + h;
      uint8_t want[3] = {uint8_t(x), uint8_t(y), 1};
      // The expected source pixel is the offset inside the rectangle plus the source start. With
      // left 0 and sx 10, destination column 0 must hold 10.
      if (inside) want[0] = uint8_t(x - left + sx), want[1] = uint8_t(y - top + sy), want[2] = 2;
      wrong += p[0] != want[0] || p[1] != want[1] || p[2] != want[2];
    }
  EXPECT_EQ(wrong, 0);
}

}  // namespace

TEST(Blit, DrawClipsToTheDestination) {
  // x, y is the requested corner, the rest is what survives the cut. At x = -10 a source 100 wide
  // loses its first 10 columns, leaving 90 that start at source column 10. At (150, 70) on a 200 ×
  // 80 unit only 50 × 10 pixels remain.
  struct Case {
    const char* what;
    int x, y;
    int left, top, w, h, sx, sy;  // w = 0: nothing drawn
  } cases[] = {
      {"inside", 5, 6, 5, 6, 100, 40, 0, 0},
      {"left of the edge", -10, 0, 0, 0, 90, 40, 10, 0},
      {"above the edge", 0, -7, 0, 0, 100, 33, 0, 7},
      {"past the right and bottom", 150, 70, 150, 70, 50, 10, 0, 0},
      {"wholly left", -100, 0, 0, 0, 0, 0, 0, 0},
      {"wholly above", 0, -40, 0, 0, 0, 0, 0, 0},
      {"at x = width", 200, 0, 0, 0, 0, 0, 0, 0},
      {"at y = height", 0, 80, 0, 0, 0, 0, 0, 0},
  };
  const int formats[][2] = {{24, 24}, {24, 32}, {32, 24}};  // dst, src bits
  for (const auto& f : formats)
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << ", " << f[1] << " onto " << f[0]);
      // The screen is smaller than the destination, so the expected sizes hold only if the cut
      // follows the destination's own bounds.
      Box box(8, 8);
      auto dst = coded(200, 80, f[0], 1, 0x77);
      auto src = coded(100, 40, f[1], 2, 0x55);
      src->HasAlpha = false;  // a 4-byte source without alpha is copied
      box->Draw(dst.get(), src.get(), c.x, c.y);
      expect_placed(dst.get(), c.left, c.top, c.w, c.h, c.sx, c.sy);
      if (f[0] == 32 && c.w) {
        // A 3-byte source keeps the destination's fourth bytes.
        EXPECT_EQ(px(dst.get(), c.left, c.top)[3], f[1] == 24 ? 0x77 : 0x55);
      }
      EXPECT_TRUE(dst->Dirty.Empty());  // only the screen is marked
    }
}

// Sources as wide as the destination are copied as one block of whole rows.
TEST(Blit, WholeRowDrawsKeepTheirPlace) {
  // The source is 13 × 6 and the destination 13 × 10. At y = 7 three rows are left; at y = -2 the
  // copy starts with source row 2 and has four rows. A 24-bit row holds 39 colour bytes, which is
  // not a multiple of 4, so rows counted without the padding usual in DIBs would drift.
  struct Case {
    int y, top, h, sy;
  } cases[] = {{0, 0, 6, 0}, {7, 7, 3, 0}, {-2, 0, 4, 2}, {2, 2, 6, 0}};
  for (int bits : {24, 32})
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << bits << " at y " << c.y);
      Box box(8, 8);
      auto dst = coded(13, 10, bits, 1, 0x77);
      auto src = coded(13, 6, bits, 2, 0x55);
      src->HasAlpha = false;
      box->Draw(dst.get(), src.get(), 0, c.y);
      expect_placed(dst.get(), 0, c.top, 13, c.h, 0, c.sy);
    }
}

// With the override on, drawing to the screen stops at the smaller of the override and the real
// width. A source 20 wide drawn at 310 under a limit of 320 shows columns 310 to 319, which is 10
// pixels.
TEST(Blit, SizeOverrideNarrowsTheScreen) {
  struct Case {
    TRect over;
    int x, drawn;
  } cases[] = {
      {{0, 0, 320, 480}, 320, 0},
      {{0, 0, 320, 480}, 310, 10},
      {{0, 0, 2000, 2000}, 790, 10},  // never wider than the screen's pixels
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    Box box;
    auto src = coded(20, 4, 24, 2);
    box->SizeOverride = c.over;
    box->SizeOverrideOn = true;
    box->Draw(nullptr, src.get(), c.x, 0);
    int drawn = 0;
    // The scan covers all 800 columns, so pixels drawn beyond the override would be counted too.
    for (int x = 0; x < 800; ++x) drawn += px(box->Screen, x, 0)[2] == 2;
    EXPECT_EQ(drawn, c.drawn);
  }
}

// Marking depends on how the screen is named as well as on the operation: DrawHLine marks it when
// the unit is null, but not when the same screen is passed by pointer. GrabRect marks the screen
// although it only reads from it. Callers of the operations that do not mark must add the dirty
// area themselves if it is to be presented.
TEST(Blit, WhichOperationsMarkTheScreen) {
  struct Case {
    const char* what;
    // Each operation gets the compositor, the 16 × 16 layer and an 8 × 8 unit with alpha 128.
    std::function<void(TDIBBox*, TDIBUnit* layer, TDIBUnit* alpha)> op;
    bool marks;
  } cases[] = {
      {"Draw onto the screen", [](TDIBBox* b, TDIBUnit* l, TDIBUnit*) { b->Draw(nullptr, l, 3, 4); }, true},
      {"Draw onto a layer", [](TDIBBox* b, TDIBUnit* l, TDIBUnit*) { b->Draw(l, nullptr, 0, 0); }, false},
      {"DrawHalf onto the screen", [](TDIBBox* b, TDIBUnit* l, TDIBUnit*) { b->DrawHalf(nullptr, l, 0, 0); }, true},
      {"DrawHalfRect onto the screen",
       [](TDIBBox* b, TDIBUnit* l, TDIBUnit*) { b->DrawHalfRect(nullptr, l, TRect{1, 1, 5, 5}); }, true},
      {"DrawOver onto the screen", [](TDIBBox* b, TDIBUnit*, TDIBUnit* a) { b->DrawOver(nullptr, b->Layers[1].get(), a, 0, 0); },
       true},
      {"GrabRect from the screen", [](TDIBBox* b, TDIBUnit* l, TDIBUnit*) { b->GrabRect(l, nullptr, TRect{2, 2, 0, 0}); },
       true},
      {"GrabRect from a layer",
       [](TDIBBox* b, TDIBUnit* l, TDIBUnit*) { b->GrabRect(b->Layers[1].get(), l, TRect{0, 0, 0, 0}); }, false},
      {"CopyRect onto the screen", [](TDIBBox* b, TDIBUnit* l, TDIBUnit*) { b->CopyRect(nullptr, 1, 1, l, TRect{0, 0, 4, 4}); },
       true},
      {"DrawHLine without a unit", [](TDIBBox* b, TDIBUnit*, TDIBUnit*) { b->DrawHLine(nullptr, 1, 1, 5, 0xFFFF00); }, true},
      {"DrawHLine onto the screen by name", [](TDIBBox* b, TDIBUnit*, TDIBUnit*) { b->DrawHLine(b->Screen, 1, 1, 5, 0); },
       false},
      {"DrawAlphaClipped", [](TDIBBox* b, TDIBUnit*, TDIBUnit* a) { b->DrawAlphaClipped(a, 0, 0); }, false},
      {"Invert", [](TDIBBox* b, TDIBUnit*, TDIBUnit*) { b->Invert(nullptr); }, false},
      {"Fill", [](TDIBBox* b, TDIBUnit*, TDIBUnit*) { b->Fill(nullptr, 1, 2, 3); }, false},
      {"ShiftRow", [](TDIBBox* b, TDIBUnit*, TDIBUnit*) { b->ShiftRow(nullptr, b->Layers[1].get(), 0, 3); }, false},
      {"Mosaic", [](TDIBBox* b, TDIBUnit*, TDIBUnit*) { b->Mosaic(nullptr, b->Layers[1].get(), 4); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Box box(40, 30);
    // The order of creation matters: this layer becomes Layers[0] and the one of screen size
    // Layers[1], which the table uses where source and destination must agree in size.
    TDIBUnit* layer = box->NewLayer(16, 16, "layer");
    box->NewLayer(40, 30, "full");
    auto alpha = coded(8, 8, 32, 2, 128);
    // The cell's right and bottom are inclusive, so this covers the whole 40 × 30 screen.
    // DrawAlphaClipped therefore really draws, and its missing mark is not the result of an empty
    // clip.
    box->CellClip = TRect{0, 0, 39, 29};
    c.op(box.box.get(), layer, alpha.get());
    EXPECT_EQ(!box->Screen->Dirty.Empty(), c.marks);
    // A layer is never marked here, even when it is the target of the operation.
    EXPECT_TRUE(layer->Dirty.Empty());
  }
}

// A 32-bit source with its alpha left on is blended per pixel, and the two ends of the alpha range
// must be exact.
TEST(Blit, AlphaBlitBlendsCopiesAndSkips) {
  for (int dst_bits : {24, 32}) {
    SCOPED_TRACE(dst_bits);
    Box box(8, 8);
    auto dst = coded(4, 1, dst_bits, 200, 0x33);
    auto src = coded(4, 1, 32, 100);
    // One alpha per pixel of the row: untouched, replaced, about half, and the smallest that still
    // blends.
    const uint8_t alphas[4] = {0, 255, 128, 1};
    for (int x = 0; x < 4; ++x) const_cast<uint8_t*>(px(src.get(), x, 0))[3] = alphas[x];
    box->Draw(dst.get(), src.get(), 0, 0);
    EXPECT_EQ(px(dst.get(), 0, 0)[2], 200);  // alpha 0 leaves the destination
    EXPECT_EQ(px(dst.get(), 1, 0)[2], 100);  // alpha 255 replaces it exactly
    // The two weights add up to 255: 128 for the source value 100 and 127 for the destination
    // value 200. The sum is built from the compositor's own table, so this fixes the weights and
    // not the table's rounding.
    EXPECT_EQ(px(dst.get(), 2, 0)[2], uint8_t(box->BlendTable[128][100] + box->BlendTable[127][200]));
    EXPECT_EQ(px(dst.get(), 3, 0)[2], uint8_t(box->BlendTable[1][100] + box->BlendTable[254][200]));
    if (dst_bits == 32) {
      // Blending leaves the destination's fourth byte alone, even where the source is opaque.
      for (int x = 0; x < 4; ++x) EXPECT_EQ(px(dst.get(), x, 0)[3], 0x33);
    }
  }
}

TEST(Blit, HalfBrightness) {
  Box box(8, 8);
  auto dst = coded(2, 1, 24, 0);
  auto src = coded(2, 1, 24, 0);
  uint8_t* s = const_cast<uint8_t*>(px(src.get(), 0, 0));
  // Two pixels of three bytes each. Halving rounds down, so 255 becomes 127, 3 becomes 1 and 1
  // becomes 0.
  const uint8_t values[6] = {255, 255, 255, 1, 2, 3};
  std::memcpy(s, values, 6);
  box->DrawHalf(dst.get(), src.get(), 0, 0);
  const uint8_t want[6] = {127, 127, 127, 0, 1, 1};
  EXPECT_EQ(std::memcmp(px(dst.get(), 0, 0), want, 6), 0);

  // The rectangle form: the same place in both units, and only inside both.
  struct Case {
    const char* what;
    TRect rect;
    bool drawn;
  } cases[] = {
      {"inside", {2, 3, 5, 6}, true},
      {"past the source", {2, 3, 12, 6}, false},
      {"past the destination", {2, 3, 5, 20}, false},
      {"negative", {-2, 3, 5, 6}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto d = coded(16, 16, 24, 1);
    auto s2 = coded(10, 10, 24, 200);
    box->DrawHalfRect(d.get(), s2.get(), c.rect);
    EXPECT_EQ(px(d.get(), 2, 3)[2], c.drawn ? 100 : 1);
    // Pixel (5, 6) is the last one inside. Its first byte 5 is halved to 2 when drawn; (6, 6),
    // checked next, is just outside and keeps its tag.
    EXPECT_EQ(px(d.get(), 5, 6)[0], c.drawn ? 2 : 5);
    EXPECT_EQ(px(d.get(), 6, 6)[2], 1);
  }
}

// The result is made from the backdrop and the source; the destination's old value 99 takes no
// part inside the source's area, so repeated draws do not build up.
TEST(Blit, DrawOverComposesOverTheBackdrop) {
  Box box(8, 8);
  auto back = coded(6, 4, 24, 10);
  auto dst = coded(6, 4, 24, 99);
  auto src = coded(2, 2, 32, 200, 0);
  // The source is 2 × 2 and otherwise has alpha 0. Placed at (3, 1), its pixel (1, 0) lands on (4,
  // 1) and its pixel (0, 1) on (3, 2).
  const_cast<uint8_t*>(px(src.get(), 1, 0))[3] = 255;
  const_cast<uint8_t*>(px(src.get(), 0, 1))[3] = 64;
  box->DrawOver(dst.get(), back.get(), src.get(), 3, 1);
  EXPECT_EQ(px(dst.get(), 3, 1)[2], 10);   // alpha 0: the backdrop
  EXPECT_EQ(px(dst.get(), 4, 1)[2], 200);  // opaque: the source
  EXPECT_EQ(px(dst.get(), 3, 2)[2], uint8_t(box->BlendTable[64][200] + box->BlendTable[191][10]));
  EXPECT_EQ(px(dst.get(), 2, 1)[2], 99);  // outside the source: untouched

  // dst is addressed at the backdrop's coordinates, so both sizes must agree.
  auto shorter = coded(6, 2, 24, 99);
  // Row 2 exists in the backdrop, which has four rows, but not in this unit of two rows. The call
  // must refuse the pair, since writing by the backdrop's bounds would run past the end.
  box->DrawOver(shorter.get(), back.get(), src.get(), 3, 2);
  EXPECT_EQ(px(shorter.get(), 4, 1)[2], 99);
}

TEST(Blit, GrabRectSavesWhatLiesUnder) {
  Box box;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) {
      uint8_t* p = const_cast<uint8_t*>(px(box->Screen, x, y));
      // Low bytes again: the corner (700, 580) read below holds 188 and 68.
      p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 2;
    }
  auto save = coded(100, 50, 24, 1);
  // Only the rectangle's corner counts here, and the size comes from the receiving unit. Its 100
  // columns just reach the screen's edge at 800, while 600 - 580 leaves 20 of its 50 rows.
  box->GrabRect(save.get(), nullptr, TRect{700, 580, 0, 0});
  // The top-left 100 × 20 area takes the screen from (700, 580).
  int wrong = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) {
      const uint8_t* p = px(save.get(), x, y);
      bool inside = y < 20;
      wrong += inside ? (p[0] != uint8_t(700 + x) || p[1] != uint8_t(580 + y) || p[2] != 2) : (p[2] != 1);
    }
  EXPECT_EQ(wrong, 0);
}

TEST(Blit, CopyRectCutsToBothUnitsAndRefusesNegativeStarts) {
  // The rectangle is read as start and size, not as two corners. From source column 15 of 20 a
  // width of 10 is cut to 5, and at destination column 26 of 30 it is cut to 4. A negative start
  // refuses the whole copy, where Draw would cut it.
  struct Case {
    const char* what;
    int x, y;
    TRect box;  // source x, y, width, height
    int w, h;   // the copied size; 0: nothing
  } cases[] = {
      {"inside", 1, 2, {3, 4, 5, 6}, 5, 6},
      {"past the source", 0, 0, {15, 0, 10, 3}, 5, 3},
      {"past the destination", 26, 0, {0, 0, 10, 3}, 4, 3},
      {"negative source", 0, 0, {-1, 0, 4, 4}, 0, 0},
      {"negative destination", -1, 0, {0, 0, 4, 4}, 0, 0},
  };
  for (int dst_bits : {24, 32})
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << " " << dst_bits);
      Box box(8, 8);
      auto dst = coded(30, 20, dst_bits, 1);
      auto src = coded(20, 10, 24, 2);
      box->CopyRect(dst.get(), c.x, c.y, src.get(), c.box);
      if (c.w == 0) {
        // An empty rectangle makes the helper check that the whole destination is unchanged.
        expect_placed(dst.get(), 0, 0, 0, 0, 0, 0);
      } else {
        expect_placed(dst.get(), c.x, c.y, c.w, c.h, c.box.left, c.box.top);
      }
    }
}

TEST(Blit, DrawAlphaClippedStaysInTheCellAndTheScreen) {
  // The cell is inclusive on all sides. A sprite of 8 × 8 at (10, 10) cut to columns 12 to 15 and
  // rows 11 to 13 gives 4 × 3 pixels. A sprite starting at x = -2 is not drawn at all, although
  // six of its columns would lie on the screen.
  struct Case {
    const char* what;
    TRect cell;
    int x, y;
    int left, top, w, h;  // drawn area on the screen
  } cases[] = {
      {"cut to the cell", {12, 11, 15, 13}, 10, 10, 12, 11, 4, 3},
      {"cell past the screen", {0, 0, 1000, 1000}, 36, 27, 36, 27, 4, 3},
      {"starting left of the screen", {-100, -100, 1000, 1000}, -2, 0, 0, 0, 0, 0},
      {"outside the cell", {0, 0, 5, 5}, 10, 10, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Box box(40, 30);
    // The screen gets the same pattern as a destination from coded(), so expect_placed() can check
    // it.
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        uint8_t* p = const_cast<uint8_t*>(px(box->Screen, x, y));
        p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 1;
      }
    auto sprite = coded(8, 8, 32, 2, 255);
    box->CellClip = c.cell;
    box->DrawAlphaClipped(sprite.get(), c.x, c.y);
    // The sprite pixel shown first is the drawn corner minus the requested one, (2, 1) in the
    // first case.
    expect_placed(box->Screen, c.left, c.top, c.w, c.h, c.left - c.x, c.top - c.y);
  }
}

TEST(Blit, HorizontalLineColourBytes) {
  Box box(10, 4);
  // The colour word holds green in its high byte, then red, then blue in the low byte, so this is
  // yellow. A length of 100 from x = 6 is cut to the four pixels left in the row.
  box->DrawHLine(nullptr, 6, 2, 100, 0xFFFF00);
  for (int x = 0; x < 10; ++x) {
    const uint8_t* p = px(box->Screen, x, 2);
    bool on = x >= 6;
    EXPECT_EQ(p[0], 0) << x;
    EXPECT_EQ(p[1], on ? 255 : 0) << x;
    EXPECT_EQ(p[2], on ? 255 : 0) << x;
  }
  // The dirty bounds are inclusive, and an uncut line would have ended at 105.
  EXPECT_EQ(box->Screen->Dirty.MaxX, 9);  // cut to the width
  auto u = coded(4, 1, 32, 0, 0x44);
  box->DrawHLine(u.get(), 0, 0, 4, 0x112233);  // blue 0x33, green 0x11, red 0x22
  EXPECT_EQ(px(u.get(), 3, 0)[0], 0x33);
  EXPECT_EQ(px(u.get(), 3, 0)[1], 0x11);
  EXPECT_EQ(px(u.get(), 3, 0)[2], 0x22);
  EXPECT_EQ(px(u.get(), 3, 0)[3], 0x44);
}

TEST(Blit, ShiftRowRotates) {
  // Destination pixel i shows source pixel (offset + i) modulo the width. With width 10, -3 starts
  // at 7 and 25 starts at 5. The C++ remainder of -3 by 10 is -3, so a negative offset has to be
  // brought into 0 to 9 before it is used as an index.
  struct Case {
    int offset;
    int first;  // source pixel shown at pixel 0; the row continues cyclically
  } cases[] = {{5, 5}, {-3, 7}, {25, 5}, {0, 0}, {-10, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    Box box(10, 3);
    auto src = coded(10, 3, 24, 2);
    auto dst = coded(10, 3, 24, 1);
    box->ShiftRow(dst.get(), src.get(), 1, c.offset);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(px(dst.get(), i, 1)[0], (c.first + i) % 10) << i;
    EXPECT_EQ(px(dst.get(), 0, 0)[2], 1);  // other rows stay
  }
  Box box(10, 3);
  auto src = coded(10, 3, 24, 2), other = coded(11, 3, 24, 1);
  // The widths 11 and 10 differ, so the row is left as it was.
  box->ShiftRow(other.get(), src.get(), 1, 2);
  EXPECT_EQ(px(other.get(), 0, 1)[2], 1);
  // 4-byte rows rotate their colour bytes and keep their own fourth bytes.
  auto src4 = coded(10, 3, 32, 2, 0x11), dst4 = coded(10, 3, 32, 1, 0x22);
  box->ShiftRow(dst4.get(), src4.get(), 1, -3);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(px(dst4.get(), i, 1)[0], (7 + i) % 10) << i;
    EXPECT_EQ(px(dst4.get(), i, 1)[3], 0x22) << i;
  }
}

TEST(Blit, MosaicBlocksAndBands) {
  Box box(10, 6);
  auto src = coded(10, 6, 24, 2);
  auto dst = coded(10, 6, 24, 1);
  // The third argument is the block size. The middle block has the full 4 columns and the sides
  // take 3 each, while the row bands start at the top and the last one is just shorter.
  box->Mosaic(dst.get(), src.get(), 4);
  // Columns in blocks of 3, 4 and 3 sampled at 0, 3 and 7; rows in bands of 4 and 2 sampled at 0 and 4.
  const int sample_x[10] = {0, 0, 0, 3, 3, 3, 3, 7, 7, 7};
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) {
      const uint8_t* p = px(dst.get(), x, y);
      EXPECT_EQ(p[0], sample_x[x]) << x << "," << y;
      EXPECT_EQ(p[1], y < 4 ? 0 : 4) << x << "," << y;
      EXPECT_EQ(p[2], 2);
    }
  auto untouched = coded(10, 6, 24, 1);
  // A block size of 1 writes nothing, not even a plain copy, so a caller who wants the picture
  // must draw it another way.
  box->Mosaic(untouched.get(), src.get(), 1);
  EXPECT_EQ(px(untouched.get(), 5, 5)[2], 1);
  // 4-byte units keep their fourth bytes.
  auto src4 = coded(10, 6, 32, 2, 0x11), dst4 = coded(10, 6, 32, 1, 0x22);
  box->Mosaic(dst4.get(), src4.get(), 4);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) {
      EXPECT_EQ(px(dst4.get(), x, y)[0], sample_x[x]) << x << "," << y;
      EXPECT_EQ(px(dst4.get(), x, y)[1], y < 4 ? 0 : 4) << x << "," << y;
      EXPECT_EQ(px(dst4.get(), x, y)[3], 0x22) << x << "," << y;
    }
}

TEST(Blit, InvertAndFill) {
  Box box(3, 2);
  box->Fill(nullptr, 10, 20, 30);
  // The arguments come as red, green, blue but the bytes are stored blue first, so 30 lands in
  // byte 0. Inverting then gives 255 - 30 = 225.
  EXPECT_EQ(px(box->Screen, 2, 1)[0], 30);
  EXPECT_EQ(px(box->Screen, 2, 1)[2], 10);
  box->Invert(nullptr);
  EXPECT_EQ(px(box->Screen, 0, 0)[0], 225);
  EXPECT_EQ(px(box->Screen, 0, 0)[1], 235);
  auto four = coded(2, 2, 32, 0, 0x99);
  box->Invert(four.get());
  EXPECT_EQ(px(four.get(), 1, 1)[0], 254);
  EXPECT_EQ(px(four.get(), 1, 1)[3], 0x99);  // alpha is no colour
  box->Fill(four.get(), 1, 2, 3);
  // Unlike Invert, Fill does write the fourth byte and sets it to 0.
  EXPECT_EQ(px(four.get(), 1, 1)[3], 0);
}

// Units of 1 or 2 bytes per pixel are refused by every operation on colour bytes; under
// ASan a three-byte store into them would run past their rows.
TEST(Blit, NarrowUnitsAreRefused) {
  for (int bits : {8, 16}) {
    SCOPED_TRACE(bits);
    Box box(8, 8);
    auto narrow = std::make_unique<TDIBUnit>();
    narrow->Create(3, 2, bits);
    // Stride times the two rows takes in any padding as well, so a store past a row's last pixel
    // is noticed too.
    std::vector<uint8_t> before(narrow->Pixels, narrow->Pixels + narrow->Stride * 2);
    // The same size as the narrow unit and fully opaque, so neither a size mismatch nor
    // transparency can be the reason that nothing is written.
    auto colour = coded(3, 2, 32, 7, 255);
    box->Draw(narrow.get(), colour.get(), 0, 0);
    box->CopyRect(narrow.get(), 0, 0, colour.get(), TRect{0, 0, 3, 2});
    box->CopyRect(nullptr, 0, 0, narrow.get(), TRect{0, 0, 3, 2});
    box->DrawHalf(narrow.get(), colour.get(), 0, 0);
    box->DrawHLine(narrow.get(), 0, 0, 3, 0xFFFFFF);
    box->Invert(narrow.get());
    box->Fill(narrow.get(), 1, 2, 3);
    box->GrabRect(narrow.get(), nullptr, TRect{0, 0, 0, 0});
    box->DrawAlphaClipped(narrow.get(), 0, 0);
    EXPECT_EQ(std::vector<uint8_t>(narrow->Pixels, narrow->Pixels + narrow->Stride * 2), before);
    // The two calls above that would draw from the narrow unit to the screen must leave it black.
    EXPECT_EQ(px(box->Screen, 0, 0)[0], 0);
  }
}
