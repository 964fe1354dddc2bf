#include "platform/glyphs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/cp932.h"
#include "platform/font.h"
#include "platform/glyph_levels.h"
#include "platform/testing/fake_glyph_service.h"

using namespace platform;

namespace {

// A 24-bit surface over its own pixels.
struct OwnedSurface {
  std::vector<uint8_t> bytes;
  Surface s;
  OwnedSurface(int w, int h) {
    int stride = (w * 3 + 3) & ~3;
    bytes.assign(size_t(stride) * h, 0);
    s.pixels = bytes.data(), s.width = w, s.height = h, s.stride = stride, s.bits_per_pixel = 24;
  }
};

struct Bitmap {
  uint32_t result = 0;
  GLYPHMETRICS gm{};
  std::vector<uint8_t> bits;
};

Bitmap fetch(TFont& font, uint32_t code, uint32_t format) {
  Surface dc;
  dc.SelectObject(font.Handle());
  Bitmap b;
  b.result = get_glyph_outline(&dc, code, format, &b.gm, 0, nullptr, &kIdentityMatrix);
  if (b.result != GDI_ERROR && b.result > 0) {
    b.bits.assign(b.result, 0xEE);
    GLYPHMETRICS again{};
    EXPECT_EQ(get_glyph_outline(&dc, code, format, &again, b.result, b.bits.data(), &kIdentityMatrix), b.result);
    EXPECT_EQ(again.gmBlackBoxX, b.gm.gmBlackBoxX);
    EXPECT_EQ(again.gmBlackBoxY, b.gm.gmBlackBoxY);
  }
  return b;
}

// Every hiragana and katakana, then the first 500 kanji of the first level (the common
// ones, in reading order), as CP932 codes.
std::vector<uint32_t> kana_and_common_kanji() {
  std::vector<uint32_t> codes;
  for (uint32_t c = 0x829F; c <= 0x82F1; ++c) codes.push_back(c);
  for (uint32_t c = 0x8340; c <= 0x8396; ++c)
    if (c != 0x837F) codes.push_back(c);
  size_t kanji = 0;
  for (uint32_t c = 0x889F; kanji < 500; ++c) {
    const uint32_t trail = c & 0xFF;
    if (trail < 0x40 || trail == 0x7F || trail > 0xFC) continue;
    if (cp932_char_to_unicode(c) == 0) continue;
    codes.push_back(c);
    ++kanji;
  }
  return codes;
}

TFont font(const char* name, int height) {
  TFont f;
  f.Name = name;
  f.Height = height;
  return f;
}

}  // namespace

TEST(Glyphs, TextMetricsAsGdiRoundsThem) {
  struct Case {
    const char* face;
    int height;
    int tm_height, ascent, descent, internal, max_width;
  } cases[] = {
      {"ＭＳ ゴシック", -24, 26, 21, 5, 2, 24},
      {"MS Gothic", -24, 26, 21, 5, 2, 24},
      {"ＭＳ ゴシック", 24, 24, 20, 4, 2, 22},  // a positive height is the cell
      {"ＭＳ 明朝", -24, 26, 21, 5, 2, 24},     // the widest glyph is 25: the grid keeps the em
      {"ＭＳ 明朝", -28, 31, 25, 6, 3, 28},
      {"ＭＳ Ｐゴシック", -24, 26, 21, 5, 2, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.face << " " << c.height);
    TFont f = font(c.face, c.height);
    Surface dc;
    dc.SelectObject(f.Handle());
    TEXTMETRICA tm;
    ASSERT_TRUE(get_text_metrics(&dc, &tm));
    EXPECT_EQ(tm.tmHeight, c.tm_height);
    EXPECT_EQ(tm.tmAscent, c.ascent);
    EXPECT_EQ(tm.tmDescent, c.descent);
    EXPECT_EQ(tm.tmInternalLeading, c.internal);
    EXPECT_EQ(tm.tmMaxCharWidth, c.max_width);
    EXPECT_EQ(tm.tmCharSet, SHIFTJIS_CHARSET);
  }
}

TEST(Glyphs, GameFaceNamesReachTheMatchingJapaneseFace) {
  struct Case {
    const char* game_name;
    const char* face;
  } cases[] = {
      {"ＭＳ ゴシック", "IPAGothic"}, {"MS Gothic", "IPAGothic"},     {"ＭＳ 明朝", "IPAMincho"},
      {"MS Mincho", "IPAMincho"},     {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"ＭＳ Ｐ明朝", "IPAPMincho"},
  };
  const uint32_t kA = 0x82A0;  // あ
  for (const Case& c : cases) {
    SCOPED_TRACE(c.game_name);
    TFont game = font(c.game_name, -24), direct = font(c.face, -24);
    Bitmap a = fetch(game, kA, GGO_GRAY8_BITMAP), b = fetch(direct, kA, GGO_GRAY8_BITMAP);
    ASSERT_GT(a.result, 0u);
    EXPECT_EQ(a.bits, b.bits);
  }
  // Gothic and Mincho differ, so the comparison above tells the faces apart.
  TFont gothic = font("IPAGothic", -24), mincho = font("IPAMincho", -24);
  EXPECT_NE(fetch(gothic, kA, GGO_GRAY8_BITMAP).bits, fetch(mincho, kA, GGO_GRAY8_BITMAP).bits);
  // An unknown face still has kana.
  TFont unknown = font("NoSuchFace", -24);
  EXPECT_GT(fetch(unknown, kA, GGO_GRAY8_BITMAP).result, 0u);
}

TEST(Glyphs, GlyphMetricsAndReturnValues) {
  struct Case {
    const char* what;
    int height;
    uint32_t code;
    uint32_t box_x, box_y;
    int origin_x, origin_y, advance;
  } cases[] = {
      {"唖 at -24", -24, 0x88A2, 21, 21, 2, 19, 24},
      {"あ at +24", 24, 0x82A0, 18, 19, 2, 18, 22},
      {"ideographic space", -24, 0x8140, 0, 0, 0, 0, 24},  // blank: size 0, never an error
      {"space", -24, 0x20, 0, 0, 0, 0, 12},
      {"unmapped code", -24, 0x8540, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFont f = font("ＭＳ ゴシック", c.height);
    for (uint32_t format : {GGO_GRAY8_BITMAP, GGO_BITMAP}) {
      Bitmap b = fetch(f, c.code, format);
      EXPECT_EQ(b.gm.gmBlackBoxX, c.box_x);
      EXPECT_EQ(b.gm.gmBlackBoxY, c.box_y);
      if (c.box_x) {
        EXPECT_EQ(b.gm.gmptGlyphOrigin.x, c.origin_x);
        EXPECT_EQ(b.gm.gmptGlyphOrigin.y, c.origin_y);
      }
      EXPECT_EQ(b.gm.gmCellIncX, c.advance);
      EXPECT_EQ(b.gm.gmCellIncY, 0);
      uint32_t stride = format == GGO_BITMAP ? mono_stride(c.box_x) : gray8_stride(c.box_x);
      EXPECT_EQ(b.result, stride * c.box_y);
    }
  }
  // A buffer smaller than the bitmap is an error; a surface without a font has no glyphs.
  TFont f = font("ＭＳ ゴシック", -24);
  Surface dc;
  GLYPHMETRICS gm{};
  EXPECT_EQ(get_glyph_outline(&dc, 0x88A2, GGO_GRAY8_BITMAP, &gm, 0, nullptr, &kIdentityMatrix), GDI_ERROR);
  dc.SelectObject(f.Handle());
  std::vector<uint8_t> small(10);
  EXPECT_EQ(get_glyph_outline(&dc, 0x88A2, GGO_GRAY8_BITMAP, &gm, 10, small.data(), &kIdentityMatrix), GDI_ERROR);
  EXPECT_EQ(get_glyph_outline(&dc, 0x88A2, 2 /* GGO_NATIVE */, &gm, 0, nullptr, &kIdentityMatrix), GDI_ERROR);
}

TEST(Glyphs, GreyLevelsRunZeroToSixtyFourAndAgreeWithTheOneBitForm) {
  TFont f = font("ＭＳ 明朝", -28);
  for (uint32_t code : {0x88A2u, 0x82A0u, 0x8D9Cu /* 骨 */, uint32_t('A'), uint32_t('g')}) {
    SCOPED_TRACE(code);
    Bitmap grey = fetch(f, code, GGO_GRAY8_BITMAP), mono = fetch(f, code, GGO_BITMAP);
    ASSERT_GT(grey.result, 0u);
    ASSERT_EQ(grey.gm.gmBlackBoxX, mono.gm.gmBlackBoxX);
    uint32_t w = grey.gm.gmBlackBoxX, h = grey.gm.gmBlackBoxY;
    int full = 0, partial = 0, disagree = 0;
    bool top = false, bottom = false, left = false, right = false;
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < gray8_stride(w); ++x) {
        uint8_t level = grey.bits[y * gray8_stride(w) + x];
        if (x >= w) {
          EXPECT_EQ(level, 0) << "row padding";
          continue;
        }
        ASSERT_LE(level, 64);
        full += level == 64;
        partial += level > 0 && level < 64;
        if (level) {
          top |= y == 0, bottom |= y == h - 1, left |= x == 0, right |= x == w - 1;
        }
        bool bit = (mono.bits[y * mono_stride(w) + x / 8] >> (7 - x % 8)) & 1;
        if (level == 64 && !bit) ++disagree;
        if (level == 0 && bit) ++disagree;
      }
    EXPECT_GT(full, 0);
    EXPECT_GT(partial, 0);
    EXPECT_EQ(disagree, 0);
    // The black box is the ink's box: every edge row and column has ink.
    EXPECT_TRUE(top && bottom && left && right);
  }
}

// The grey levels that glyph requests get are counted by a scan conversion of their own:
// against the count of FreeType's one-bit rendering at eight times the size, pixel by pixel
// over the kana and 500 common kanji, at least 99% of pixels lie within one level and none
// more than four away (in the game's size of 24 pixels in both faces, and at 16 pixels,
// where the renderer works at a finer precision, and the compositor's 28).
TEST(Glyphs, CountedGreyLevelsStayWithTheEightByEightCount) {
  const std::vector<uint32_t> codes = kana_and_common_kanji();
  ASSERT_EQ(codes.size(), 83u + 86u + 500u);
  struct Case {
    const char* face;
    int height;
  } cases[] = {{"ＭＳ ゴシック", -24}, {"ＭＳ 明朝", -24}, {"ＭＳ ゴシック", -16}, {"ＭＳ ゴシック", -28}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.face << " " << c.height);
    size_t pixels = 0, within_one = 0, inked = 0;
    int worst = 0;
    uint32_t worst_code = 0;
    for (uint32_t code : codes) {
      glyph_levels::Levels l;
      ASSERT_TRUE(glyph_levels::render_both_ways(c.face, c.height, code, l)) << std::hex << code;
      for (size_t i = 0; i < l.counted.size(); ++i) {
        const int d = std::abs(int(l.counted[i]) - int(l.drawn[i]));
        ++pixels;
        within_one += d <= 1;
        inked += l.drawn[i] != 0;
        if (d > worst) worst = d, worst_code = code;
      }
    }
    EXPECT_GT(inked, pixels / 4);  // the glyphs were drawn, not left blank both ways
    EXPECT_GE(within_one * 100, pixels * 99);
    EXPECT_LE(worst, 4) << "code " << std::hex << worst_code;
  }
}

// The long way counts set bits with the processor's popcount instruction where it has one:
// both forms count every byte value alike.
TEST(Glyphs, BitCountsWithAndWithoutThePopcountInstruction) {
  std::vector<uint8_t> bytes(256);
  for (int v = 0; v < 256; ++v) bytes[size_t(v)] = uint8_t(v);
  EXPECT_EQ(glyph_levels::count_bits(bytes.data(), bytes.size(), false), 1024u);  // 8 bits, each set in 128 values
  EXPECT_EQ(glyph_levels::count_bits(bytes.data(), bytes.size(), true), 1024u);
  for (int v = 0; v < 256; ++v) {
    SCOPED_TRACE(v);
    const uint8_t b = uint8_t(v);
    EXPECT_EQ(glyph_levels::count_bits(&b, 1, true), glyph_levels::count_bits(&b, 1, false));
  }
}

// The one-bit renderer's own walk along a rising conic: halved on a stack, the first half
// on top, a piece halved while it holds the next row and is a step high or more; a piece
// less high gives the row its chord, truncated toward its start, and a piece ending on the
// row gives its end. at: the last row was such an end.
std::vector<int32_t> renderer_walk(const int32_t* c, int32_t first, int32_t pitch, int n, int32_t step, bool& at) {
  struct P {
    int64_t x, y;
  } stack[2 * 40 + 1];
  P* arc = stack;
  arc[2] = {c[0], c[1]}, arc[1] = {c[2], c[3]}, arc[0] = {c[4], c[5]};
  std::vector<int32_t> xs;
  int64_t e = first;
  const int64_t last = first + int64_t(pitch) * (n - 1);
  while (arc >= stack && e <= last) {
    at = false;
    const int64_t y1 = arc[2].y, y2 = arc[0].y;
    if (y2 > e && y2 - y1 >= step) {
      arc[4] = arc[2];
      for (int64_t P::*v : {&P::x, &P::y}) {
        const int64_t end_side = arc[0].*v + arc[1].*v, start_side = arc[1].*v + arc[4].*v;
        arc[1].*v = end_side >> 1, arc[3].*v = start_side >> 1, arc[2].*v = (end_side + start_side) >> 2;
      }
      arc += 2;
    } else if (y2 > e) {
      xs.push_back(int32_t(arc[2].x + (arc[0].x - arc[2].x) * (e - y1) / (y2 - y1)));
      e += pitch, arc -= 2;
    } else {
      if (y2 == e) xs.push_back(int32_t(arc[0].x)), at = true, e += pitch;
      arc -= 2;
    }
  }
  return xs;
}

// Each row's crossing worked out on its own, with and without each vector form, is the
// walk's, for random rising conics at both precisions (rows 64 units apart with steps of 32,
// 4096 apart with steps of 256), above and below 0 (a falling piece comes with its heights
// negated), and for every run of 1 to 32 rows.
TEST(Glyphs, ConicCrossingsAreTheRenderersWithAndWithoutVectors) {
  struct Case {
    int32_t pitch, step, max_rows;
  } cases[] = {{64, 32, 40}, {4096, 256, 40}};
  std::mt19937 rng(33);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.pitch);
    int on_halving_points = 0;
    for (int t = 0; t < 4000; ++t) {
      std::uniform_int_distribution<int32_t> pos(-200 * k.pitch, 200 * k.pitch);
      std::uniform_int_distribution<int32_t> height(1, k.max_rows * k.pitch);
      const int32_t y0 = pos(rng), y2 = y0 + height(rng);
      const int32_t y1 = std::uniform_int_distribution<int32_t>(y0, y2)(rng);
      const int32_t c[6] = {pos(rng), y0, pos(rng), t % 5 == 0 ? y0 : y1, pos(rng), y2};
      // The rows strictly between the ends.
      int32_t row = (y0 / k.pitch - 1) * k.pitch;
      while (row <= y0) row += k.pitch;
      const int rows = row < y2 ? (y2 - 1 - row) / k.pitch + 1 : 0;
      if (rows == 0) continue;
      const int skip = std::uniform_int_distribution<int>(0, rows - 1)(rng);
      const int n = std::min(rows - skip, std::uniform_int_distribution<int>(1, 32)(rng));
      const int32_t first = row + skip * k.pitch;
      SCOPED_TRACE(::testing::Message() << "conic " << c[0] << "," << c[1] << " " << c[2] << "," << c[3] << " "
                                        << c[4] << "," << c[5] << " rows " << first << " +" << n);
      bool walk_at = false;
      const std::vector<int32_t> walk = renderer_walk(c, first, k.pitch, n, k.step, walk_at);
      ASSERT_EQ(walk.size(), size_t(n));
      on_halving_points += walk_at;
      // The plain form, then the common halvings with each vector level the processor has.
      for (int form = -1; form <= glyph_levels::conic_vector_level(); ++form) {
        SCOPED_TRACE(form);
        std::vector<int32_t> xs(size_t(n) + 1, 0x5A5A5A5A);
        const bool at = form < 0 ? glyph_levels::conic_crossings_plain(c, first, k.pitch, n, k.step, xs.data())
                                 : glyph_levels::conic_crossings(c, first, k.pitch, n, k.step, xs.data(), form);
        EXPECT_EQ(std::vector<int32_t>(xs.begin(), xs.begin() + n), walk);
        EXPECT_EQ(xs[size_t(n)], 0x5A5A5A5A);  // nothing past the n rows
        EXPECT_EQ(at, walk_at);
      }
    }
    EXPECT_GT(on_halving_points, 0);  // the rule for a row on a halving point was tried
  }
}

TEST(Glyphs, TextOutputBlendsTheGreyGlyphAtTheAscent) {
  TFont f = font("ＭＳ ゴシック", -24);
  Bitmap a = fetch(f, 0x82A0, GGO_GRAY8_BITMAP);
  OwnedSurface out(64, 40);
  out.s.SelectObject(f.Handle());
  out.s.SetTextColor(0x00FF8040);  // blue FF, green 80, red 40
  ASSERT_TRUE(ext_text_out(&out.s, 10, 5, "あ", 2));
  const int left = 10 + a.gm.gmptGlyphOrigin.x, top = 5 + 21 - a.gm.gmptGlyphOrigin.y;
  int mismatches = 0;
  for (int y = 0; y < out.s.height; ++y)
    for (int x = 0; x < out.s.width; ++x) {
      int gx = x - left, gy = y - top;
      uint32_t level = 0;
      if (gx >= 0 && gy >= 0 && gx < int(a.gm.gmBlackBoxX) && gy < int(a.gm.gmBlackBoxY))
        level = a.bits[gy * gray8_stride(a.gm.gmBlackBoxX) + gx];
      const uint8_t* p = out.s.Row(y) + x * 3;
      uint8_t expect[3] = {uint8_t((0xFF * level + 32) / 64), uint8_t((0x80 * level + 32) / 64),
                           uint8_t((0x40 * level + 32) / 64)};
      mismatches += p[0] != expect[0] || p[1] != expect[1] || p[2] != expect[2];
    }
  EXPECT_EQ(mismatches, 0);
}

TEST(Glyphs, FontHandleFollowsNameHeightAndService) {
  FakeGlyphService fake;
  ScopedGlyphService installed(&fake);
  TFont f;
  FontHandle first = f.Handle();
  EXPECT_EQ(f.Handle(), first);
  f.Name = "ＭＳ 明朝";
  FontHandle renamed = f.Handle();
  EXPECT_NE(renamed, first);
  TFont other = font("ＭＳ 明朝", -28);
  f.Assign(other);
  f.Handle();
  ASSERT_EQ(fake.created.size(), 3u);
  EXPECT_EQ(fake.created[2], std::make_pair(std::string("ＭＳ 明朝"), -28));
  // A font selected into a surface outlives its owner's next realisation.
  Surface dc;
  FontHandle previous = dc.SelectObject(renamed);
  EXPECT_EQ(previous, nullptr);
  EXPECT_EQ(dc.SelectObject(nullptr), renamed);
}

TEST(Glyphs, FakeServiceServesItsBitmapsInBothForms) {
  FakeGlyphService fake;
  ScopedGlyphService installed(&fake);
  fake.glyphs[0x41] = {3, 2, 1, 2, 5, {64, 31, 32, 0, 10, 64}};
  fake.failing.insert(0x42);
  TFont f;
  Bitmap grey = fetch(f, 0x41, GGO_GRAY8_BITMAP);
  ASSERT_EQ(grey.result, 8u);
  EXPECT_EQ(grey.bits, (std::vector<uint8_t>{64, 31, 32, 0, 0, 10, 64, 0}));
  EXPECT_EQ(grey.gm.gmptGlyphOrigin.x, 1);
  EXPECT_EQ(grey.gm.gmCellIncX, 5);
  Bitmap mono = fetch(f, 0x41, GGO_BITMAP);
  ASSERT_EQ(mono.result, 8u);
  EXPECT_EQ(mono.bits[0], 0xA0);
  EXPECT_EQ(mono.bits[4], 0x20);
  EXPECT_EQ(fetch(f, 0x42, GGO_GRAY8_BITMAP).result, GDI_ERROR);
  EXPECT_EQ(fetch(f, 0x43, GGO_GRAY8_BITMAP).result, 0u);
  EXPECT_EQ(fake.Renders(0x41), 2);
}
