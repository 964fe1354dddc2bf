#include "engine/presentation/text/font_cash.h"
#include "platform/testing/fake_glyph_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

using platform::FakeGlyphService;

namespace {

// A fake font with small cells (4 × 4 boxes: cells of 6 rows × 8 bytes) and a screen-like
// surface whose selected font is the cache's own.
struct CacheFixture {
  FakeGlyphService fake;
  platform::ScopedGlyphService installed{&fake};
  platform::Surface dc;
  TFont font;
  std::unique_ptr<TFontCash> cache;

  explicit CacheFixture(int capacity = 100, int height = 4, int max_width = 4) {
    fake.metrics.tmHeight = height;
    fake.metrics.tmMaxCharWidth = max_width;
    font.Name = "cache font";
    font.Height = -height;
    cache = std::make_unique<TFontCash>(&dc);
    cache->SetFont(&font);
    cache->SetCapacity(capacity);
    dc.SelectObject(font.Handle());
  }
  void Glyph(uint32_t code, int w, int h, std::vector<uint8_t> levels, int advance = 5) {
    fake.glyphs[code] = {w, h, 0, h, advance, std::move(levels)};
  }
  uint8_t* Get(uint32_t code, GLYPHMETRICS* gm = nullptr) {
    GLYPHMETRICS local{};
    return cache->GetGlyph(code, &dc, gm ? gm : &local);
  }
};

}  // namespace

TEST(FontCash, SetFontMeasuresThroughTheSurfaceAndSizesTheCells) {
  CacheFixture f(100, 26, 24);
  EXPECT_EQ(f.cache->Height, 26);
  EXPECT_EQ(f.cache->MaxWidth, 24);
  EXPECT_EQ(f.cache->CellBytes(), size_t(28 * 28));
  EXPECT_EQ(f.cache->Font->Name, "cache font");
  EXPECT_EQ(f.cache->Transform.eM11, 0x10000);
  EXPECT_EQ(f.cache->Transform.eM12, 0);
  // Measuring selects the previous font back.
  EXPECT_EQ(f.dc.font, f.font.Handle());
}

TEST(FontCash, GammaTable) {
  CacheFixture f;
  const uint8_t first[] = {0, 5, 8, 10, 12, 14, 15, 17, 18, 20};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(f.cache->Gamma[i], first[i]) << i;
  const uint8_t last[] = {62, 62, 63, 63, 63};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(f.cache->Gamma[60 + i], last[i]) << 60 + i;
  // Through a render: coverage 1, 32 and 64 become 5, 42 and 63.
  f.Glyph('g', 3, 1, {1, 32, 64});
  uint8_t* cell = f.Get('g');
  EXPECT_EQ(cell[8 + 1], 5);
  EXPECT_EQ(cell[8 + 2], 42);
  EXPECT_EQ(cell[8 + 3], 63);
}

TEST(FontCash, OneInkPixelGetsItsRing) {
  CacheFixture f;
  f.fake.glyphs['.'] = {1, 1, 2, 3, 6, {64}};
  GLYPHMETRICS gm{};
  uint8_t* cell = f.Get('.', &gm);
  EXPECT_EQ(gm.gmBlackBoxX, 3u);
  EXPECT_EQ(gm.gmBlackBoxY, 3u);
  EXPECT_EQ(gm.gmptGlyphOrigin.x, 2);  // origin and increment stay as the platform gave them
  EXPECT_EQ(gm.gmptGlyphOrigin.y, 3);
  EXPECT_EQ(gm.gmCellIncX, 6);
  // Stride (3 + 3) & ~3 = 4.
  const uint8_t expect[3][4] = {{0, 1, 0, 0}, {1, 63, 1, 0}, {0, 1, 0, 0}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(cell[y * 4 + x], expect[y][x]) << x << "," << y;
}

// Glyphs wide enough for the ring's vector steps and their tails: every empty pixel beside
// ink (any level, left, right, above or below) is 1, every other pixel its gamma level.
TEST(FontCash, RingOfRandomGlyphsAtEveryWidth) {
  CacheFixture f(4, 9, 40);
  std::mt19937 rng(7);
  for (int w = 1; w <= 40; ++w) {
    SCOPED_TRACE(w);
    const int h = 1 + w % 7;
    std::vector<uint8_t> levels(size_t(w) * h);
    for (uint8_t& v : levels) v = rng() % 3 ? 0 : uint8_t(1 + rng() % 64);  // mostly empty
    f.Glyph('R', w, h, levels);
    f.cache->ClearIndex();
    GLYPHMETRICS gm{};
    const uint8_t* cell = f.Get('R', &gm);
    ASSERT_EQ(gm.gmBlackBoxX, uint32_t(w + 2));
    ASSERT_EQ(gm.gmBlackBoxY, uint32_t(h + 2));
    auto level = [&](int x, int y) {  // in cell coordinates, 0 off the box
      return x >= 1 && y >= 1 && x <= w && y <= h ? levels[size_t(y - 1) * w + (x - 1)] : 0;
    };
    const size_t stride = size_t((w + 2 + 3) & ~3);
    for (int y = 0; y < h + 2; ++y)
      for (int x = 0; x < w + 2; ++x) {
        const bool beside = level(x - 1, y) || level(x + 1, y) || level(x, y - 1) || level(x, y + 1);
        const uint8_t expect = level(x, y) ? f.cache->Gamma[level(x, y)] : uint8_t(beside ? 1 : 0);
        ASSERT_EQ(cell[size_t(y) * stride + x], expect) << x << "," << y;
      }
  }
}

TEST(FontCash, LeastRecentlyUsedSlotIsTaken) {
  CacheFixture f(2);
  for (uint32_t c : {'A', 'B', 'C'}) f.Glyph(c, 1, 1, {64});
  GLYPHMETRICS first{}, again{};
  uint8_t* a = f.Get('A', &first);
  EXPECT_EQ(f.Get('A', &again), a);  // a hit: same cell, same metrics, no second render
  EXPECT_EQ(std::memcmp(&first, &again, sizeof first), 0);
  f.Get('B');
  f.Get('A');
  f.Get('C');  // evicts B, the least recently used
  f.Get('A');
  EXPECT_EQ(f.fake.Renders('A'), 1);
  f.Get('B');
  EXPECT_EQ(f.fake.Renders('B'), 2);
  EXPECT_EQ(f.fake.Renders('C'), 1);
  // The recency list runs B (newest), A; C was evicted by B.
  EXPECT_EQ(f.cache->Head->Code, 'B');
  EXPECT_EQ(f.cache->Tail->Code, 'A');
  EXPECT_EQ(f.cache->Head->Next, f.cache->Tail);
  EXPECT_EQ(f.cache->Tail->Prev, f.cache->Head);
}

TEST(FontCash, IndexEntriesOfSingleAndDoubleByteCodes) {
  CacheFixture f;
  f.Glyph(0x41, 1, 1, {64});
  f.Glyph(0x82A0, 1, 1, {64});
  f.Get(0x41);
  f.Get(0x82A0);
  EXPECT_NE(f.cache->Index[0x41], nullptr);
  EXPECT_EQ(f.cache->Index[0x41]->Code, 0x41);
  EXPECT_NE(f.cache->Index[0x02A0], nullptr);
  EXPECT_EQ(f.cache->Index[0x02A0]->Code, 0x82A0);
  // A code that is no character of the text would index outside the table: drawn, not kept.
  f.Glyph(0x1234, 1, 1, {64});
  EXPECT_NE(f.Get(0x1234), nullptr);
  f.Get(0x1234);
  EXPECT_EQ(f.fake.Renders(0x1234), 2);
}

TEST(FontCash, CapacityAndClearIndexForgetGlyphs) {
  CacheFixture f;
  f.Glyph('A', 1, 1, {64});
  f.Get('A');
  for (int n : {0, -5}) {
    f.cache->SetCapacity(n);
    EXPECT_EQ(f.cache->Capacity, 100);
  }
  f.Get('A');
  EXPECT_EQ(f.fake.Renders('A'), 1);

  f.cache->ClearIndex();
  f.Get('A');
  EXPECT_EQ(f.fake.Renders('A'), 2);

  f.cache->SetCapacity(50);
  EXPECT_EQ(f.cache->Capacity, 50);
  f.Get('A');
  EXPECT_EQ(f.fake.Renders('A'), 3);
  for (uint32_t c = 1; c <= 50; ++c) f.Get(0x100 - c);  // fills all 50 slots: A is evicted
  f.Get('A');
  EXPECT_EQ(f.fake.Renders('A'), 4);
}

TEST(FontCash, RendersWithTheFontSelectedIntoTheSurface) {
  CacheFixture f;
  f.Glyph('A', 1, 1, {64});
  TFont renamed;
  renamed.Name = "renamed";
  f.dc.SelectObject(renamed.Handle());
  f.cache->ClearIndex();
  f.Get('A');
  ASSERT_FALSE(f.fake.requests.empty());
  EXPECT_EQ(f.fake.requests.back().face, "renamed");
  EXPECT_EQ(f.cache->Font->Name, "cache font");  // the cell size stays that of the cache's font
}

TEST(FontCash, OversizedGlyphIsCutToItsCell) {
  CacheFixture f(2);  // 4 × 4 boxes, cells of 48 bytes
  std::vector<uint8_t> big(10 * 9, 64);
  f.Glyph('W', 10, 9, big);
  f.Glyph('i', 1, 1, {64});
  uint8_t* small = f.Get('i');
  std::vector<uint8_t> before(small, small + f.cache->CellBytes());
  GLYPHMETRICS gm{};
  uint8_t* cell = f.Get('W', &gm);
  EXPECT_EQ(gm.gmBlackBoxX, 6u);  // 4 + the ring
  EXPECT_EQ(gm.gmBlackBoxY, 6u);
  EXPECT_EQ(cell[1 * 8 + 1], 63);
  EXPECT_EQ(cell[4 * 8 + 4], 63);
  EXPECT_EQ(cell[5 * 8 + 4], 1);
  // The neighbouring cell is untouched.
  EXPECT_EQ(std::vector<uint8_t>(small, small + f.cache->CellBytes()), before);

  // Into a work buffer of its own size (under ASan, a byte past it is caught).
  std::vector<uint8_t> work(64);
  f.cache->RenderGlyph('W', &f.dc, &gm, work.data(), work.size(), 1000, 1000);
  // Width 10 needs a 12-byte stride: 64 / 12 = 5 rows, 3 of them glyph rows.
  EXPECT_EQ(gm.gmBlackBoxX, 12u);
  EXPECT_EQ(gm.gmBlackBoxY, 5u);
}

// A blank glyph (a space: the platform reports no bitmap) is cached as an empty box of the
// ring's 2 x 2, asked for once, and shows nothing of the glyph whose slot it took.
TEST(FontCash, BlankGlyphIsAnEmptyCachedCell) {
  CacheFixture f(1);
  f.Glyph('A', 4, 4, std::vector<uint8_t>(16, 64));
  f.Get('A');
  GLYPHMETRICS gm{};
  uint8_t* cell = f.Get(' ', &gm);  // takes A's slot
  EXPECT_EQ(gm.gmBlackBoxX, 2u);
  EXPECT_EQ(gm.gmBlackBoxY, 2u);
  // What the box covers, rows of (width + 3) & ~3 bytes, is empty: the drawing reads no more.
  const size_t covered = size_t((gm.gmBlackBoxX + 3) & ~3u) * gm.gmBlackBoxY;
  for (size_t i = 0; i < covered; ++i) ASSERT_EQ(cell[i], 0) << i;
  auto queries = [&] {
    return std::count_if(f.fake.requests.begin(), f.fake.requests.end(), [](const auto& r) { return r.code == ' '; });
  };
  EXPECT_EQ(queries(), 1);  // the size query only: there is nothing to render
  EXPECT_EQ(f.Get(' '), cell);
  EXPECT_EQ(queries(), 1);
}

TEST(FontCash, FailedRenderLeavesNoStaleGlyph) {
  CacheFixture f(1);
  f.Glyph('A', 2, 2, {64, 64, 64, 64});
  f.fake.failing.insert('B');
  f.Get('A');
  GLYPHMETRICS gm{};
  gm.gmBlackBoxX = 99;
  f.Get('B', &gm);  // takes A's slot
  EXPECT_EQ(gm.gmBlackBoxX, 0u);
  EXPECT_EQ(gm.gmBlackBoxY, 0u);
  EXPECT_EQ(gm.gmCellIncX, 0);

  std::vector<uint8_t> work(4096);
  gm.gmBlackBoxX = 99;
  f.cache->RenderGlyph('B', &f.dc, &gm, work.data(), work.size(), 100, 100);
  EXPECT_EQ(gm.gmBlackBoxX, 0u);
}
