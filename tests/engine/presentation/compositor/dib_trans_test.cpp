#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/presentation/compositor/dib_box.h"
#include "platform/cpu_id.h"
#include "platform/testing/fake_cpu_id.h"

namespace {

using Paint = std::function<void(int x, int y, uint8_t* p)>;

std::unique_ptr<TDIBUnit> unit(int w, int h, int bits, const Paint& paint) {
  auto u = std::make_unique<TDIBUnit>();
  u->Create(w, h, bits);
  // Paints write four bytes; the unit keeps as many as it has.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t p[4] = {};
      paint(x, y, p);
      std::copy(p, p + u->BytesPerPixel, TDIBBox::PixelAddress(u.get(), x, y));
    }
  return u;
}

// Distinct colour bytes per pixel, different for each tag, and a fourth byte of the tag's.
Paint pattern(int tag) {
  return [tag](int x, int y, uint8_t* p) {
    p[0] = uint8_t(x * 37 + y * 11 + tag * 91);
    p[1] = uint8_t(x * 5 + y * 73 + tag * 13);
    p[2] = uint8_t(x * 101 + y * 3 + tag * 57 + 7);
    p[3] = uint8_t(0xC0 + tag);
  };
}

// A rule whose values count up along the rows: on a 16-pixel-wide unit each value 0..255
// comes once; wider units hold them all too.
Paint gradient(int width = 16) {
  return [width](int x, int y, uint8_t* p) { p[0] = uint8_t(y * width + x); };
}

const uint8_t* px(const TDIBUnit* u, int x, int y) { return TDIBBox::PixelAddress(u, x, y); }

uint8_t table_blend(int a, int s, int d) { return uint8_t((a * s + 127) / 255 + ((255 - a) * d + 127) / 255); }
uint8_t fast_blend(int a, int s, int d) { return uint8_t((s * a + d * (255 - a)) >> 8); }

// Pixels of dst (colour bytes, and the fourth byte of 4-byte units) that differ from want.
int count_wrong(const TDIBUnit* dst, const std::function<int(int x, int y, int k)>& want) {
  int wrong = 0;
  for (int y = 0; y < dst->Height; ++y)
    for (int x = 0; x < dst->Width; ++x) {
      bool bad = false;
      for (int k = 0; k < dst->BytesPerPixel; ++k) bad |= px(dst, x, y)[k] != want(x, y, k);
      wrong += bad;
    }
  return wrong;
}

// Runs f at each vector level the processor has, then restores the one in use.
template <typename F>
void for_each_level(F f) {
  const int detected = blit_rows_detail::vector_level();
  for (int level = 0; level <= blit_rows_detail::max_vector_level(); ++level) {
    blit_rows_detail::force_vector_level(level);
    SCOPED_TRACE(::testing::Message() << "vector level " << level);
    f();
  }
  blit_rows_detail::force_vector_level(detected);
}

struct Box {
  std::unique_ptr<TDIBBox> box = std::make_unique<TDIBBox>();
  explicit Box(int w = 16, int h = 16) {
    box->CreateScreen(w, h);
    box->Screen->ResetDirty();
  }
  TDIBBox* operator->() { return box.get(); }
};

}  // namespace

// Every pixel of an opaque fade against its formula, on both row paths, onto 3- and 4-byte
// units, with the source placed partly outside the destination.
TEST(Transition, FadeOfAnOpaqueSource) {
  struct Case {
    int level;
    bool mmx;
  } cases[] = {{0, false}, {1, false}, {128, false}, {255, false}, {0, true}, {77, true}, {255, true}};
  for (const Case& c : cases)
    for (int bits : {24, 32}) {
      SCOPED_TRACE(::testing::Message() << "level " << c.level << (c.mmx ? " fast " : " table ") << bits);
      Box box;
      box->UseMMX = c.mmx;
      auto src = unit(12, 9, 24, pattern(1));
      auto back = unit(16, 16, bits, pattern(2));
      auto dst = unit(16, 16, bits, pattern(3));
      auto before = unit(16, 16, bits, pattern(3));
      const int ox = -3, oy = 10;  // source columns 3..11, rows 0..5 land on the unit
      box->BlendFade(dst.get(), src.get(), back.get(), ox, oy, c.level, 3);
      EXPECT_EQ(count_wrong(dst.get(),
                            [&](int x, int y, int k) {
                              const int sx = x - ox, sy = y - oy;
                              if (k == 3 || sx < 0 || sx >= 12 || sy < 0 || sy >= 9) return int(px(before.get(), x, y)[k]);
                              const int s = px(src.get(), sx, sy)[k], b = px(back.get(), x, y)[k];
                              return int(c.mmx ? fast_blend(c.level, s, b) : table_blend(c.level, s, b));
                            }),
                0);
    }
  // The table path's ends are the two pictures themselves.
  Box box;
  auto src = unit(16, 16, 24, pattern(1));
  auto back = unit(16, 16, 24, pattern(2));
  box->BlendFade(nullptr, src.get(), back.get(), 0, 0, 0, 3);
  EXPECT_EQ(count_wrong(box->Screen, [&](int x, int y, int k) { return px(back.get(), x, y)[k]; }), 0);
  box->BlendFade(nullptr, src.get(), back.get(), 0, 0, 255, 3);
  EXPECT_EQ(count_wrong(box->Screen, [&](int x, int y, int k) { return px(src.get(), x, y)[k]; }), 0);
  EXPECT_FALSE(box->Screen->Dirty.Empty());
}

// A 4-byte source blends by its alpha scaled by the level; alpha 0 shows back at any level.
TEST(Transition, FadeOfAnAlphaSource) {
  struct Case {
    int alpha, level, weight;  // weight -1: the back pixel itself
  } cases[] = {
      {0, 255, -1}, {0, 128, -1}, {128, 255, 128}, {255, 100, 100}, {200, 128, 100}, {1, 100, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "alpha " << c.alpha << " level " << c.level);
    Box box;
    auto src = unit(4, 3, 32, [&](int x, int y, uint8_t* p) { pattern(1)(x, y, p), p[3] = uint8_t(c.alpha); });
    auto back = unit(4, 3, 24, pattern(2));
    auto dst = unit(4, 3, 24, pattern(3));
    box->BlendFade(dst.get(), src.get(), back.get(), 0, 0, c.level, 3);
    EXPECT_EQ(count_wrong(dst.get(),
                          [&](int x, int y, int k) {
                            const int s = px(src.get(), x, y)[k], b = px(back.get(), x, y)[k];
                            return c.weight < 0 ? b : int(table_blend(c.weight, s, b));
                          }),
              0);
  }
}

// Interlaced fades treat every other pixel; rows of odd source number start one pixel in.
// The opaque path drops an odd last pixel, the alpha path reaches it. The source is placed
// one row above the unit, so that the unit's first row is source row 1.
TEST(Transition, InterlacedFadeOnAnOddWidth) {
  struct Case {
    int bits, interlace;
    bool mmx;
    const char* even_rows;  // the treated columns of rows 1 and 3 of the unit ('x')
    const char* odd_rows;   // ... of rows 0 and 2 (source rows 1 and 3)
  } cases[] = {
      {24, 1, false, "x.x..", ".x.x."}, {24, 2, true, "x.x..", ".x.x."}, {32, 1, false, "x.x.x", ".x.x."},
      {32, 2, false, "x.x.x", ".x.x."}, {24, 3, false, "xxxxx", "xxxxx"}, {24, 0, true, "xxxxx", "xxxxx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bits << " bits, interlace " << c.interlace);
    Box box;
    box->UseMMX = c.mmx;
    auto src = unit(5, 5, c.bits, [](int, int, uint8_t* p) { p[0] = p[1] = p[2] = 200, p[3] = 255; });
    auto back = unit(5, 4, 24, [](int, int, uint8_t* p) { p[0] = p[1] = p[2] = 10; });
    auto dst = unit(5, 4, 24, [](int, int, uint8_t* p) { p[0] = p[1] = p[2] = 99; });
    box->BlendFade(dst.get(), src.get(), back.get(), 0, -1, 255, c.interlace);
    for (int y = 0; y < 4; ++y) {
      std::string got;
      for (int x = 0; x < 5; ++x) {
        const uint8_t v = px(dst.get(), x, y)[1];
        got += v == 99 ? '.' : v >= 199 ? 'x' : '?';
      }
      EXPECT_EQ(got, y % 2 == 0 ? c.odd_rows : c.even_rows) << "row " << y;
    }
  }
}

// A back unit of another size than dst, or a unit without colour pixels, draws nothing.
TEST(Transition, UnfitUnitsDrawNothing) {
  Box box;
  auto src = unit(16, 16, 24, pattern(1));
  auto small = unit(8, 16, 24, pattern(2));
  auto rule = unit(16, 16, 8, gradient());
  auto eight = unit(16, 16, 8, gradient());
  auto before = unit(16, 16, 24, [](int, int, uint8_t* p) { p[0] = p[1] = p[2] = 0; });
  struct Case {
    const char* what;
    std::function<void()> call;
  } cases[] = {
      {"fade over a narrower back", [&] { box->BlendFade(nullptr, src.get(), small.get(), 0, 0, 128, 3); }},
      {"fade of an 8-bit source", [&] { box->BlendFade(nullptr, eight.get(), src.get(), 0, 0, 128, 3); }},
      {"wipe over a narrower back", [&] { box->WipeRuleBelow(nullptr, src.get(), small.get(), rule.get(), 256); }},
      {"soft wipe over an 8-bit back", [&] { box->WipeRuleSoft(nullptr, src.get(), eight.get(), rule.get(), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    box->Fill(nullptr, 0, 0, 0);
    c.call();
    EXPECT_EQ(count_wrong(box->Screen, [&](int x, int y, int k) { return px(before.get(), x, y)[k]; }), 0);
  }
}

// The three wipes at their extremes and in between, over a rule that holds every value.
TEST(Transition, RuleWipes) {
  enum Op { kBelow, kAbove, kSoft, kSoft2 };
  struct Case {
    const char* what;
    Op op;
    int value;
    std::function<int(int v)> weight;  // of src, per rule value: 255 src, 0 back
  } cases[] = {
      {"below 0: back", kBelow, 0, [](int) { return 0; }},
      {"below 256: src", kBelow, 256, [](int) { return 255; }},
      {"below 100", kBelow, 100, [](int v) { return v < 100 ? 255 : 0; }},
      {"below -1 compares unsigned: src", kBelow, -1, [](int) { return 255; }},
      {"above 255: back", kAbove, 255, [](int) { return 0; }},
      {"above 0", kAbove, 0, [](int v) { return v > 0 ? 255 : 0; }},
      {"above -1 compares unsigned: back", kAbove, -1, [](int) { return 0; }},
      {"soft -256: back", kSoft, -256, [](int) { return 0; }},
      {"soft 255: src", kSoft, 255, [](int) { return 255; }},
      {"soft 0: the rule is the weight", kSoft, 0, [](int v) { return v; }},
      {"soft -100", kSoft, -100, [](int v) { return std::max(v - 100, 0); }},
      {"soft far past the ends", kSoft, 1 << 30, [](int) { return 255; }},
      {"second name, same blend", kSoft2, 40, [](int v) { return std::min(v + 40, 255); }},
  };
  // 23 pixels wide: one run of sixteen and a tail of seven. The screen is 3 bytes per pixel
  // like its pictures; a 4-byte destination goes pixel by pixel and keeps its fourth bytes.
  for_each_level([&] {
    for (const Case& c : cases)
      for (int bits : {24, 32}) {
        SCOPED_TRACE(::testing::Message() << c.what << ", " << bits << "-bit destination");
        Box box(23, 12);
        auto src = unit(23, 12, 24, pattern(1));
        auto back = unit(23, 12, 24, pattern(2));
        auto rule = unit(23, 12, 8, gradient(23));
        auto own = unit(23, 12, 32, pattern(3));
        TDIBUnit* dst = bits == 24 ? nullptr : own.get();
        TDIBUnit* shown = bits == 24 ? box->Screen : own.get();
        TDIBBox& b = *box.box;
        switch (c.op) {
          case kBelow: b.WipeRuleBelow(dst, src.get(), back.get(), rule.get(), c.value); break;
          case kAbove: b.WipeRuleAbove(dst, src.get(), back.get(), rule.get(), c.value); break;
          case kSoft: b.WipeRuleSoft(dst, src.get(), back.get(), rule.get(), c.value); break;
          case kSoft2: b.WipeRuleSoft2(dst, src.get(), back.get(), rule.get(), c.value); break;
        }
        EXPECT_EQ(count_wrong(shown,
                              [&](int x, int y, int k) {
                                if (k == 3) return 0xC3;
                                return int(table_blend(c.weight(px(rule.get(), x, y)[0]), px(src.get(), x, y)[k],
                                                       px(back.get(), x, y)[k]));
                              }),
                  0);
        EXPECT_EQ(box->Screen->Dirty.Empty(), bits == 32);
      }
  });
}

// A rule of another depth, or smaller than the area it rules, is never read: nothing is
// drawn. A rule larger than the area is read from its own top-left corner.
TEST(Transition, RuleMustFitTheArea) {
  struct Case {
    const char* what;
    int w, h, bits;
    bool drawn;
  } cases[] = {
      {"fits exactly", 16, 16, 8, true}, {"larger", 40, 30, 8, true},  {"one column short", 15, 16, 8, false},
      {"one row short", 16, 15, 8, false}, {"24-bit", 16, 16, 24, false}, {"32-bit", 16, 16, 32, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Box box;
    auto src = unit(16, 16, 24, [](int, int, uint8_t* p) { p[0] = p[1] = p[2] = 200; });
    auto back = unit(16, 16, 24, [](int, int, uint8_t* p) { p[0] = p[1] = p[2] = 10; });
    // Rule value 0 in the top-left 16 x 16, 255 elsewhere.
    auto rule = unit(c.w, c.h, c.bits, [](int x, int y, uint8_t* p) { p[0] = x < 16 && y < 16 ? 0 : 255; });
    box->Fill(nullptr, 0, 0, 0);
    box->WipeRuleBelow(nullptr, src.get(), back.get(), rule.get(), 1);
    EXPECT_EQ(count_wrong(box->Screen, [&](int, int, int) { return c.drawn ? 200 : 0; }), 0);
    EXPECT_EQ(TDIBBox::RuleFits(rule.get(), 16, 16), c.drawn);
  }
  EXPECT_FALSE(TDIBBox::RuleFits(nullptr, 1, 1));
}

// The masked copy restores src pixels where the mask has alpha (everywhere for a mask without
// one), within the mask placed on dst and cut to it.
TEST(Transition, MaskedCopy) {
  struct Case {
    const char* what;
    int mask_bits, x, y;
    bool drawn;
  } cases[] = {
      {"3-byte mask copies its whole rectangle", 24, 3, 2, true},
      {"4-byte mask copies where alpha is set", 32, 3, 2, true},
      {"mask cut at the left and top", 32, -2, -1, true},
      {"mask cut at the right and bottom", 24, 13, 14, true},
      {"mask wholly outside", 24, 16, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Box box;
    auto src = unit(16, 16, 24, pattern(1));
    auto dst = unit(16, 16, 32, pattern(2));
    auto before = unit(16, 16, 32, pattern(2));
    // A 5 x 4 mask whose alpha is set on its even columns.
    auto mask = unit(5, 4, c.mask_bits, [](int x, int, uint8_t* p) {
      p[0] = p[1] = p[2] = 0;
      p[3] = x % 2 == 0 ? 1 : 0;
    });
    box->CopyMasked(dst.get(), src.get(), mask.get(), c.x, c.y);
    EXPECT_EQ(count_wrong(dst.get(),
                          [&](int x, int y, int k) {
                            const int mx = x - c.x, my = y - c.y;
                            const bool in = mx >= 0 && mx < 5 && my >= 0 && my < 4;
                            const bool copied = c.drawn && in && k < 3 && (c.mask_bits == 24 || mx % 2 == 0);
                            return copied ? px(src.get(), x, y)[k] : px(before.get(), x, y)[k];
                          }),
              0);
  }
  // dst and src of different sizes, or src as its own mask: nothing.
  Box box;
  auto src = unit(15, 16, 24, pattern(1));
  auto dst = unit(16, 16, 24, pattern(2));
  auto mask = unit(4, 4, 24, pattern(3));
  box->CopyMasked(dst.get(), src.get(), mask.get(), 0, 0);
  EXPECT_EQ(px(dst.get(), 0, 0)[0], px(unit(16, 16, 24, pattern(2)).get(), 0, 0)[0]);
  box->Screen->ResetDirty();
  box->CopyMasked(nullptr, mask.get(), mask.get(), 0, 0);
  EXPECT_TRUE(box->Screen->Dirty.Empty());
}

// Nearest-neighbour stretch with the source rectangle counted from the bottom edge.
TEST(Transition, StretchRect) {
  // Source pixel (x, y) holds x and y.
  auto src = unit(8, 6, 24, [](int x, int y, uint8_t* p) { p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 1; });
  struct Case {
    const char* what;
    int dx, dy, dw, dh, sx, sy, sw, sh;
    std::function<int(int x)> col;  // source column of destination column x; -1 untouched
    std::function<int(int y)> row;  // source row (from the top) of destination row y
  } cases[] = {
      {"same size", 0, 0, 8, 6, 0, 0, 8, 6, [](int x) { return x; }, [](int y) { return y; }},
      {"the bottom half doubled", 0, 0, 8, 6, 0, 0, 4, 3, [](int x) { return x / 2; },
       [](int y) { return 3 + y / 2; }},
      {"the top rows, counted from the bottom", 0, 0, 8, 6, 0, 4, 8, 2, [](int x) { return x; },
       [](int y) { return y / 3; }},
      {"three columns onto eight", 0, 0, 8, 6, 2, 0, 3, 6, [](int x) { return 2 + x * 3 / 8; },
       [](int y) { return y; }},
      {"halved into a corner", 4, 3, 4, 3, 0, 0, 8, 6, [](int x) { return x < 4 ? -1 : (x - 4) * 2; },
       [](int y) { return y < 3 ? -1 : (y - 3) * 2 + 1; }},
      {"cut at the destination's edges", -4, -3, 16, 12, 0, 0, 8, 6,
       [](int x) { return (x + 4) / 2; }, [](int y) { return (y + 3) / 2; }},
      {"source outside: nothing", 0, 0, 8, 6, 1, 0, 8, 6, [](int) { return -1; }, [](int) { return -1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Box box(8, 6);
    box->Fill(nullptr, 0xEE, 0, 0);
    box->StretchRect(nullptr, c.dx, c.dy, c.dw, c.dh, src.get(), c.sx, c.sy, c.sw, c.sh);
    EXPECT_EQ(count_wrong(box->Screen,
                          [&](int x, int y, int k) {
                            const int sx = c.col(x), sy = c.row(y);
                            if (sx < 0 || sy < 0) return k == 2 ? 0xEE : 0;
                            return k == 0 ? sx : k == 1 ? sy : 1;
                          }),
              0);
    EXPECT_EQ(box->Screen->Dirty.Empty(), c.col(7) < 0);
  }
}

// The fast row blend is switched on only for a processor that reports MMX.
TEST(Transition, DetectMMXAsksTheProcessor) {
  struct Case {
    const char* what;
    uint32_t max_function, features;
    bool mmx;
  } cases[] = {
      {"MMX reported", 1, 0x00800000, true},
      {"every flag but MMX", 1, ~0x00800000u, false},
      {"no feature function", 0, 0x00800000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::FakeCpuId cpu(c.max_function, c.features);
    platform::ScopedCpuId installed(&cpu);
    EXPECT_EQ(DetectMMX() != 0, c.mmx);
    Box box;
    box->SetUseMMX(true);
    EXPECT_EQ(box->UseMMX, c.mmx);
    box->SetUseMMX(false);
    EXPECT_FALSE(box->UseMMX);
  }
}

// A scaled draw shows exactly what drawing a scaled copy shows, clipped the same way.
TEST(Transition, DrawScaledMatchesAScaledCopy) {
  struct Case {
    const char* what;
    int bits, w, h, x, y;
  } cases[] = {
      {"enlarged inside", 24, 13, 11, 1, 2},   {"enlarged past every edge", 24, 40, 35, -9, -7},
      {"shrunk", 24, 3, 2, 5, 5},              {"alpha, enlarged and cut", 32, 30, 9, 4, -3},
      {"alpha, shrunk", 32, 4, 5, 0, 0},       {"wholly outside", 24, 10, 10, 16, 0},
      {"one pixel", 32, 1, 1, 15, 15},
      {"own width, taller, cut at the left", 24, 7, 13, -3, 1},
      {"alpha, own width, shorter, cut at the right", 32, 7, 4, 12, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto layer = unit(7, 6, c.bits, [](int x, int y, uint8_t* p) {
      pattern(4)(x, y, p);
      p[3] = uint8_t((x * 40 + y * 50) % 256);  // every kind of alpha, 0 and 255 included
    });
    Box direct, copied;
    for (Box* b : {&direct, &copied}) (*b)->Fill(nullptr, 9, 8, 7);
    direct->DrawScaled(nullptr, layer.get(), c.x, c.y, c.w, c.h);
    std::unique_ptr<TDIBUnit> scaled(layer->CreateScaled(c.w, c.h));
    copied->Draw(nullptr, scaled.get(), c.x, c.y);
    EXPECT_EQ(count_wrong(direct->Screen, [&](int x, int y, int k) { return px(copied->Screen, x, y)[k]; }), 0);
    EXPECT_EQ(direct->Screen->Dirty.Empty(), copied->Screen->Dirty.Empty());
  }
}
