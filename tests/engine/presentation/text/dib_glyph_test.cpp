#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/presentation/compositor/dib_box.h"
#include "tests/engine/presentation/text/text_fixture.h"

using text_testing::ExactText;
using text_testing::Pixel;
using text_testing::TextFixture;

namespace {

constexpr uint32_t kA = 0x82A0;  // あ

// A 2 × 2 glyph of one coverage, its box 7 above the baseline, one pixel right of the pen.
// With the fixture's layout at (4, 4) (descent 2, cell 10) its cell lands at (5, 5): ink at
// (6..7, 6..7), the ring around it.
void square_glyph(TextFixture& f, uint32_t code, uint8_t coverage) {
  f.Glyph(code, 2, 2, 1, 7, 8, std::vector<uint8_t>(4, coverage));
}

int draw_one(TextFixture& f, tagTXTLAYOUT* l, uint32_t code, TDIBUnit* dst = nullptr) {
  f.box->BeginText(l, 0, "");
  EXPECT_TRUE(f.box->BeginLayoutDraw(dst, l, 0, 0));
  int advance = f.box->DrawChar(l, code);
  f.box->EndLayoutDraw(l);
  return advance;
}

uint8_t blue(const TDIBUnit* u, int x, int y) { return Pixel(u, x, y)[0]; }

}  // namespace

TEST(GlyphDrawing, CachedCellsBlendAtFourTimesTheirLevel) {
  struct Case {
    uint8_t coverage;  // through the cache's gamma: 64 → 63, 32 → 42, 1 → 5
    uint8_t white_over_black;
  } cases[] = {{64, 252}, {32, 168}, {1, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.coverage));
    TextFixture f;
    tagTXTLAYOUT* l = f.Layout();
    f.box->GlyphShadow = false;
    square_glyph(f, kA, c.coverage);
    EXPECT_EQ(draw_one(f, l, kA), 9);
    for (int x = 6; x <= 7; ++x)
      for (int y = 6; y <= 7; ++y) {
        const uint8_t* p = Pixel(f.box->Screen, x, y);
        EXPECT_EQ(p[0], c.white_over_black);
        EXPECT_EQ(p[1], c.white_over_black);
        EXPECT_EQ(p[2], c.white_over_black);
      }
    EXPECT_EQ(blue(f.box->Screen, 5, 6), 0);  // the ring has no ink of its own
    EXPECT_EQ(blue(f.box->Screen, 8, 8), 0);
  }
}

// Every level of a cached cell, each colour channel on its own, over a coloured ground: ink
// at alpha 4 × level plus the ground at 255 minus that, both through the blend table.
TEST(GlyphDrawing, EveryLevelBlendsEachChannelOverTheGround) {
  TextFixture f;
  tagTXTLAYOUT* l = f.Layout();
  f.box->GlyphShadow = false;
  f.box->ColorTable[15] = RGBQUAD{40, 160, 250, 0};  // blue, green, red
  const uint8_t ground[3] = {30, 90, 200};
  for (int y = 0; y < f.box->Screen->Height; ++y)
    for (int x = 0; x < f.box->Screen->Width; ++x) std::memcpy(TDIBBox::PixelAddress(f.box->Screen, x, y), ground, 3);
  std::vector<uint8_t> coverage(64);
  for (int i = 0; i < 64; ++i) coverage[size_t(i)] = uint8_t(i + 1);  // 1..64, 8 a row
  f.Glyph(kA, 8, 8, 1, 7, 9, coverage);
  draw_one(f, l, kA);
  const TFontCash gamma(nullptr);
  const uint8_t ink[3] = {40, 160, 250};
  for (int i = 0; i < 64; ++i) {
    SCOPED_TRACE(i + 1);
    const int a = gamma.Gamma[i + 1] * 4;
    const uint8_t* p = Pixel(f.box->Screen, 6 + i % 8, 6 + i / 8);
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(p[k], uint8_t(f.box->BlendTable[a][ink[k]] + f.box->BlendTable[255 - a][ground[k]])) << k;
  }
  EXPECT_EQ(std::memcmp(Pixel(f.box->Screen, 5, 6), ground, 3), 0);  // the ring keeps the ground
}

TEST(GlyphDrawing, TheShadowGoesFirstOnePixelDownAndRight) {
  TextFixture f;
  tagTXTLAYOUT* l = f.Layout();
  square_glyph(f, kA, 32);  // alpha 168 of 255
  EXPECT_EQ(draw_one(f, l, kA), 9);
  const TDIBUnit* s = f.box->Screen;
  EXPECT_EQ(blue(s, 6, 6), 168);             // body over black
  EXPECT_EQ(blue(s, 7, 7), 168 + 14);        // body over the shadow's 40: so the shadow came first
  EXPECT_EQ(blue(s, 8, 8), 40);              // shadow alone, solid colour 14
  EXPECT_EQ(blue(s, 8, 7), 40);
  EXPECT_EQ(blue(s, 9, 9), 0);
  // Both cells are marked: the body's (5, 5) and the shadow's (6, 6), 4 × 4 plus one.
  EXPECT_EQ(s->Dirty.MinX, 5);
  EXPECT_EQ(s->Dirty.MinY, 5);
  EXPECT_EQ(s->Dirty.MaxX, 10);
  EXPECT_EQ(s->Dirty.MaxY, 10);
  EXPECT_EQ(l->PenX, 4 + 9);
  EXPECT_EQ(f.box->CurrentColor, 15);
}

TEST(GlyphDrawing, TwoColourModeDrawsTheRingInTheOutlineColour) {
  TextFixture f;
  tagTXTLAYOUT* l = f.Layout();
  f.box->TwoColourGlyphs = true;
  square_glyph(f, kA, 32);
  draw_one(f, l, kA);
  const TDIBUnit* s = f.box->Screen;
  EXPECT_EQ(f.box->OutlineColor, 8);
  EXPECT_EQ(blue(s, 5, 6), 24);   // ring over black
  EXPECT_EQ(blue(s, 8, 7), 24);   // ring over the shadow's ink: exactly the outline colour
  EXPECT_EQ(blue(s, 6, 5), 24);
  EXPECT_EQ(blue(s, 5, 5), 0);    // the cell's corners are no ring
  EXPECT_EQ(blue(s, 7, 7), 182);  // ink still blends
  EXPECT_EQ(blue(s, 8, 8), 40);   // the shadow's corner, outside the ring
}

TEST(GlyphDrawing, FourByteTargetsGetTheirFourthByteByBlitter) {
  TextFixture f;
  tagTXTLAYOUT* l = f.Layout();
  f.box->TwoColourGlyphs = true;
  f.box->GlyphShadow = false;
  square_glyph(f, kA, 32);
  TDIBUnit unit;
  unit.Create(24, 24, 32);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) TDIBBox::PixelAddress(&unit, x, y)[3] = 0x77;
  draw_one(f, l, kA, &unit);
  EXPECT_EQ(Pixel(&unit, 6, 6)[3], 255);  // ink
  EXPECT_EQ(Pixel(&unit, 5, 6)[3], 255);  // ring
  EXPECT_EQ(Pixel(&unit, 5, 5)[3], 0x77);
  EXPECT_TRUE(f.box->Screen->Dirty.Empty());  // only the screen is marked

  // Outline bitmaps: the grey blitter stores the raw level where it is above the pixel's
  // alpha (it never lowers it), the one-bit blitter leaves it.
  f.Glyph('g', 1, 2, 0, 2, 4, {32, 64});
  l->X = 10, l->Y = 10;
  TDIBBox::PixelAddress(&unit, 10, 13)[3] = 0;
  f.box->DrawString(&unit, l, "g");
  EXPECT_EQ(Pixel(&unit, 10, 12)[3], 0x77);  // top = y + advance - origin y = 12
  EXPECT_EQ(Pixel(&unit, 10, 13)[3], 64);
  EXPECT_EQ(Pixel(&unit, 10, 13)[0], 255);
  f.box->GlyphOutlines = false;
  l->X = 16;
  f.box->DrawString(&unit, l, "g");
  EXPECT_EQ(Pixel(&unit, 16, 12)[0], 255);
  EXPECT_EQ(Pixel(&unit, 16, 12)[3], 0x77);
}

TEST(GlyphDrawing, AdvancesAndSpaces) {
  struct Case {
    uint32_t code;
    int advance;
    bool drawn;
  } cases[] = {{kA, 9, true}, {'A', 4, true}, {0x20, 4, false}, {0x8140, 9, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    TextFixture f;
    tagTXTLAYOUT* l = f.Layout();
    square_glyph(f, c.code, 64);
    f.box->Screen->ResetDirty();
    EXPECT_EQ(draw_one(f, l, c.code), c.advance);
    EXPECT_EQ(l->PenX, 4 + c.advance);
    EXPECT_EQ(blue(f.box->Screen, 6, 6) != 0, c.drawn);
    EXPECT_EQ(!f.box->Screen->Dirty.Empty(), c.drawn);
    EXPECT_EQ(f.fake.requests.empty(), !c.drawn);  // spaces are not even rendered
  }
}

TEST(GlyphDrawing, NothingIsDrawnOutsideADrawingOrOffTheTarget) {
  TextFixture f;
  tagTXTLAYOUT* l = f.Layout();
  square_glyph(f, kA, 64);
  f.box->BeginText(l, 0, "");
  EXPECT_EQ(f.box->DrawChar(l, kA), 0);  // before BeginLayoutDraw
  EXPECT_EQ(f.box->DrawChar(l, 0x20), 0);
  ASSERT_TRUE(f.box->BeginLayoutDraw(nullptr, l, 0, 0));
  f.box->EndLayoutDraw(l);
  EXPECT_EQ(f.box->DrawChar(l, kA), 0);  // after EndLayoutDraw
  EXPECT_EQ(l->PenX, 4);
  EXPECT_EQ(f.box->DrawChar(nullptr, kA), 0);
  EXPECT_TRUE(f.box->Screen->Dirty.Empty());

  // The pen on the last column: the cell's corner falls one pixel past the edge.
  l->PenX = 39;
  ASSERT_TRUE(f.box->BeginLayoutDraw(nullptr, l, 0, 0));
  EXPECT_EQ(f.box->DrawChar(l, kA), 0);
  EXPECT_EQ(l->PenX, 39);
  f.box->EndLayoutDraw(l);
}

TEST(GlyphDrawing, ALayoutWithoutACacheDrawsTheSamePixels) {
  std::vector<uint8_t> pixels[2];
  for (int cached = 0; cached < 2; ++cached) {
    TextFixture f;
    tagTXTLAYOUT* l = f.Layout("text face", cached == 1);
    ASSERT_EQ(l->Cache != nullptr, cached == 1);
    f.box->TwoColourGlyphs = true;
    f.Glyph(kA, 3, 4, 0, 6, 8, {0, 64, 0, 32, 64, 32, 64, 1, 64, 16, 48, 0});
    const ExactText text("ああ");
    f.box->BeginText(l, 0, text.c_str());
    f.box->DrawLayoutText(nullptr, l);
    EXPECT_EQ(f.fake.Renders(kA), cached ? 1 : 2);  // rendered once per cache, or every time
    const TDIBUnit* s = f.box->Screen;
    pixels[cached].assign(s->Pixels, s->Pixels + size_t(s->Stride) * size_t(s->Height));
    EXPECT_EQ(l->PenX, 4 + 18);
  }
  EXPECT_EQ(pixels[0], pixels[1]);
  EXPECT_NE(pixels[0], std::vector<uint8_t>(pixels[0].size(), 0));
}

TEST(GlyphDrawing, CellsAreCutAtTheTargetsEdges) {
  TextFixture f(8, 8);
  tagTXTLAYOUT* l = f.Layout();
  f.Glyph(kA, 6, 6, 0, 7, 8, std::vector<uint8_t>(36, 64));
  EXPECT_EQ(draw_one(f, l, kA), 9);  // the cell at (4, 5) reaches past both edges
  EXPECT_EQ(blue(f.box->Screen, 7, 7), 252);  // the corner pixel, inside both edges
  EXPECT_EQ(f.box->Screen->Dirty.MaxX, 8);
  EXPECT_EQ(f.box->Screen->Dirty.MaxY, 8);
}

TEST(GlyphDrawing, PlainTextOutputWhenOutlinesAreOff) {
  TextFixture f;
  tagTXTLAYOUT* l = f.Layout();
  f.box->GlyphOutlines = false;
  f.Glyph('A', 1, 1, 0, 8, 4, {64});  // one pixel at the top of the cell
  f.box->Screen->ResetDirty();
  EXPECT_EQ(draw_one(f, l, 'A'), 4);
  const TDIBUnit* s = f.box->Screen;
  // The cell's top is the pen less the descent: (4, 2); the shadow lies at (+1, +1) and
  // (0, +1), then the body in white.
  EXPECT_EQ(blue(s, 4, 2), 255);
  EXPECT_EQ(blue(s, 5, 3), 40);
  EXPECT_EQ(blue(s, 4, 3), 40);
  EXPECT_EQ(blue(s, 5, 2), 0);
  EXPECT_EQ(s->Dirty.MinX, 4);
  EXPECT_EQ(s->Dirty.MinY, 2);
  EXPECT_EQ(s->Dirty.MaxX, 4 + 8);
  EXPECT_EQ(s->Dirty.MaxY, 2 + 8);

  // Into a unit without a surface of its own: the text lands on the unit, not the screen.
  TDIBUnit* layer = f.box->NewLayer(16, 16, "plain");
  ASSERT_EQ(layer->DC, nullptr);
  f.box->GlyphShadow = false;
  draw_one(f, l, 'A', layer);
  EXPECT_EQ(blue(layer, 4, 2), 255);
}

TEST(GlyphDrawing, StringsBlendThroughTheGreyGamma) {
  TextFixture f;
  tagTXTLAYOUT* l = f.Layout();
  l->X = 2, l->Y = 2;
  // 1 × 3: levels 1 (not drawn), 32 and 64; the box's top 3 above the baseline, which lies
  // one advance (4) below y.
  f.Glyph('A', 1, 3, 0, 3, 4, {1, 32, 64});
  f.box->Screen->ResetDirty();
  f.box->DrawString(nullptr, l, "AA");
  const TDIBUnit* s = f.box->Screen;
  for (int x : {2, 6}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(blue(s, x, 3), 0);
    EXPECT_EQ(blue(s, x, 4), f.box->GreyGamma[32]);
    EXPECT_EQ(blue(s, x, 4), 207);
    EXPECT_EQ(blue(s, x, 5), 255);
  }
  EXPECT_TRUE(s->Dirty.Empty());  // strings do not mark the screen
  EXPECT_EQ(f.box->Screen->DC->font, nullptr);  // the font selected before is back

  // One-bit glyphs: each set bit and the pixel to its right, solid.
  f.box->GlyphOutlines = false;
  f.box->CurrentColor = 2;  // red
  l->X = 20;
  f.box->DrawString(nullptr, l, "A");
  EXPECT_EQ(Pixel(s, 20, 4)[2], 255);
  EXPECT_EQ(Pixel(s, 21, 4)[2], 255);
  EXPECT_EQ(Pixel(s, 20, 3)[2], 0);  // level 1 is no bit
  EXPECT_EQ(Pixel(s, 22, 4)[2], 0);
}

TEST(GlyphDrawing, StringPlacementAndStops) {
  struct Case {
    const char* what;
    int alignment;
    const char* text;
    int first_x;                  // -1: nothing drawn
    std::vector<uint32_t> codes;  // glyphs asked for
  } cases[] = {
      // 10 columns at a pitch of 9: three full-width characters start 7 pitches in.
      {"right-aligned", 1, "あいう", 4 + 7 * 9, {0x82A0, 0x82A2, 0x82A4}},
      {"centred", 2, "あいう", 4 + (90 - 27) / 2, {0x82A0, 0x82A2, 0x82A4}},
      {"left", 0, "aあ", 4, {'a', 0x82A0}},
      {"empty", 0, "", -1, {}},
      {"a failing glyph ends the string", 0, "aXa", 4, {'a', 'X'}},
      {"a lead byte before the end is dropped", 0, "a\x82", 4, {'a'}},
      {"off the target", 1, "", -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextFixture f(120, 24);
    tagTXTLAYOUT* l = f.Layout();
    l->Alignment = c.alignment;
    if (std::strcmp(c.what, "off the target") == 0) l->X = 200;
    for (uint32_t code : {uint32_t('a'), 0x82A0u, 0x82A2u, 0x82A4u}) f.Glyph(code, 1, 1, 0, 1, 9, {64});
    f.fake.failing.insert('X');
    f.fake.requests.clear();
    const ExactText text(c.text);
    f.box->DrawString(nullptr, l, text.c_str());
    std::vector<uint32_t> asked;
    for (const auto& r : f.fake.requests)
      if (!r.with_buffer) asked.push_back(r.code);
    EXPECT_EQ(asked, c.codes);
    if (c.first_x >= 0) {
      // The glyph's one pixel sits at y + advance - 1.
      EXPECT_EQ(blue(f.box->Screen, c.first_x, 4 + 8), 255);
      EXPECT_EQ(blue(f.box->Screen, c.first_x - 1, 4 + 8), 0);
    }
  }
}

TEST(GlyphDrawing, CountDoubleByte) {
  struct Case {
    const char* text;
    int count;
  } cases[] = {{"", 0},          {"abc", 0},          {"あいう", 3},          {"aあb", 1},
               {"あ\x82", 1},    {"\x82", 0},         {"\xE0\x40\xFC\xFC", 2}, {"\xA0\xDF", 0},
               {"\x82\x82\x82", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ExactText text(c.text);
    EXPECT_EQ(TDIBBox::CountDoubleByte(text.c_str()), c.count);
  }
  EXPECT_EQ(TDIBBox::CountDoubleByte(nullptr), 0);
}

TEST(GlyphDrawing, ColourIndexesOutsideTheTableNameOneOfItsEntries) {
  TextFixture f;
  tagTXTLAYOUT* l = f.Layout();
  f.box->GlyphShadow = false;
  square_glyph(f, kA, 64);
  f.box->BeginText(l, 0, "");
  l->TextColor = 16 + 2;  // a scenario's colour beyond the 16
  ASSERT_TRUE(f.box->BeginLayoutDraw(nullptr, l, 0, 0));
  f.box->DrawChar(l, kA);
  f.box->EndLayoutDraw(l);
  EXPECT_EQ(Pixel(f.box->Screen, 6, 6)[2], 252);  // red, entry 2
  EXPECT_EQ(Pixel(f.box->Screen, 6, 6)[0], 0);
}
