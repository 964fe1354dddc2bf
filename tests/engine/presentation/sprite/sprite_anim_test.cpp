// Sprite cells, patterns and animations on the compositor.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/presentation/archive/arc_load.h"
#include "engine/presentation/sprite/bal.h"
#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/sprite/soanm.h"
#include "platform/file.h"
#include "platform/random.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/arc_writer.h"
#include "tools/formats/bal_writer.h"

using testing_support::TempDir;
using tools::BalBitmap;
using tools::bal_frame;
using tools::BalFrame;
using tools::BalWriter;

namespace {

// Palette entry i is (i * 10, i * 10 + 1, i * 10 + 2) in B, G, R.
std::vector<uint8_t> tens_palette() {
  std::vector<uint8_t> p;
  for (int i = 0; i < 256; ++i) p.insert(p.end(), {uint8_t(i * 10), uint8_t(i * 10 + 1), uint8_t(i * 10 + 2), 0});
  return p;
}

BalBitmap opaque_dot(uint8_t index) {
  BalBitmap b = BalBitmap::Indexed(1, 1, {index}, tens_palette());
  b.flags = 0x30;
  return b;
}

void fill(TDIBUnit* u, uint8_t v) { std::memset(u->Pixels, v, size_t(u->Stride) * size_t(u->Height)); }

uint8_t blue(const TDIBUnit* u, int x, int y) { return TDIBBox::PixelAddress(u, x, y)[0]; }

struct Sprites {
  TempDir dir;
  TDIBBox box;
  Sprites(int w = 64, int h = 48) { box.CreateScreen(w, h); }

  TBal* Load(const BalWriter& w, const std::string& name = "test") {
    std::vector<uint8_t> bytes = w.Build();
    std::string path = dir.File(name + ".bal");
    EXPECT_TRUE(platform::write_whole_file(path, bytes.data(), bytes.size()));
    int handle = platform::file_open_read(path);
    TBal* bal = box.LoadBal(handle, name);
    EXPECT_EQ(handle, -1);
    return bal;
  }
};

}  // namespace

TEST(SpriteAnim, FrameProgramsStepDrawAndErase) {
  // Bitmaps: 0 and 1 are opaque 8-bit dots of blue 10 and 20, 2 a 32-bit dot of 254 at
  // alpha 128. Pattern 0 puts dot 1 over dot 0 (the first cell is drawn last), pattern 1
  // puts dot 1 one pixel right. The screen starts at 0, EraseBack is 5, EraseBack2 7.
  struct Case {
    const char* name;
    std::vector<BalFrame> frames;
    std::string returns;      // T or F per tick
    std::vector<int> pixels;  // blue at the animation's place after each tick
    int step;                 // Step after the last tick
    int right = 0;            // blue one pixel right of the place at the end
  };
  const Case cases[] = {
      // The jump and frame 0 run in one tick, and the shown frame is drawn again without
      // erasing: the half-alpha dot blends over itself (127, then 190, then 222).
      {"show and jump", {bal_frame(1, 2, 2), bal_frame(3, 0, 0)}, "TTTTT", {127, 127, 190, 190, 222}, 1},
      {"stop", {bal_frame(1, 0, 3), bal_frame(0, 0, 0)}, "TTTFF", {10, 10, 10, 10, 10}, -1},
      {"self jump", {bal_frame(1, 0, 1), bal_frame(3, 1, 0)}, "TF", {10, 10}, -1},
      {"jump past the end", {bal_frame(1, 0, 1), bal_frame(3, 2, 0)}, "TF", {10, 10}, -1},
      {"hold", {bal_frame(1, 0, 1), bal_frame(4, 0, 0)}, "TFF", {10, 10, 10}, 1},
      {"hold reached by a jump", {bal_frame(1, 0, 1), bal_frame(3, 2, 0), bal_frame(4, 0, 5)}, "TTF", {10, 10, 10}, 2},
      {"erase", {bal_frame(1, 0, 1), bal_frame(7, 0, 1), bal_frame(1, 1, 1)}, "TTTF", {10, 5, 20, 20}, 3},
      {"erase and wait", {bal_frame(1, 0, 1), bal_frame(5, 0, 2), bal_frame(0, 0, 0)}, "TTTF", {10, 5, 5, 5}, -1},
      {"pattern order", {bal_frame(2, 0, 1)}, "TF", {20, 20}, 1},
      {"pattern erases the cell before", {bal_frame(1, 0, 1), bal_frame(2, 1, 1)}, "TTF", {10, 5, 5}, 2, 20},
      {"running off the end", {bal_frame(1, 0, 1)}, "TFF", {10, 10, 10}, 1},
      // Unknown commands end the tick without stepping past them.
      {"unknown command", {bal_frame(9, 0, 1), bal_frame(1, 0, 1)}, "TTTT", {0, 0, 0, 0}, 0},
      {"unknown command, no wait", {bal_frame(200, 0, 0)}, "TTT", {0, 0, 0}, 0},
      // A loop of zero-wait jumps stops instead of hanging; one that waits keeps running.
      {"zero-wait jump loop", {bal_frame(1, 0, 0), bal_frame(3, 2, 0), bal_frame(3, 1, 0)}, "TFF", {10, 10, 10}, -1},
      {"jump loop with a wait", {bal_frame(3, 1, 2), bal_frame(3, 0, 0)}, "TTTTTT", {0, 0, 0, 0, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sprites s;
    BalWriter w;
    w.Bitmap(opaque_dot(1)).Bitmap(opaque_dot(2)).Bitmap(BalBitmap::Alpha(1, 1, {254, 254, 254, 128}));
    w.Pattern("over", {{1, 0, 0, 0}, {0, 0, 0, 0}}).Pattern("beside", {{1, 1, 0, 0}});
    w.Animation("a", c.frames);
    TBal* bal = s.Load(w);
    TDIBUnit* back = s.box.NewLayer(64, 48, "Bg");
    TDIBUnit* back2 = s.box.NewLayer(64, 48, "CG0");
    fill(back, 5);
    fill(back2, 7);
    s.box.EraseBack = back;
    s.box.EraseBack2 = back2;
    SOANM a;
    a.SetBal(bal);
    a.X = 30;
    a.Y = 20;
    a.Wait = -1;
    std::string returns;
    std::vector<int> pixels;
    for (size_t t = 0; t < c.returns.size(); ++t) {
      returns += s.box.StepAnim(&a) ? 'T' : 'F';
      pixels.push_back(blue(s.box.Screen, 30, 20));
    }
    EXPECT_EQ(returns, c.returns);
    EXPECT_EQ(pixels, c.pixels);
    EXPECT_EQ(a.Step, c.step);
    EXPECT_EQ(blue(s.box.Screen, 31, 20), c.right);
  }
}

TEST(SpriteAnim, RandomWaitDrawsFromTheSharedGenerator) {
  for (uint16_t n : {0, 1, 4, 7}) {
    for (uint32_t seed : {1u, 77u, 12345u}) {
      SCOPED_TRACE(::testing::Message() << "n " << n << " seed " << seed);
      platform::CrtRandom expect;
      expect.Seed(seed);
      const int wait = n == 0 ? 1 : expect.Next() % n + 1;
      Sprites s;
      BalWriter w;
      w.Bitmap(opaque_dot(1)).Animation("a", {bal_frame(6, n, 0), bal_frame(1, 0, 1)});
      SOANM a;
      a.SetBal(s.Load(w));
      a.X = a.Y = 3;
      a.Wait = -1;
      platform::crt_srand(seed);
      // The random frame's tick, then wait - 1 ticks without drawing, then the dot.
      int ticks = 0;
      while (blue(s.box.Screen, 3, 3) == 0 && ticks < 10) {
        EXPECT_TRUE(s.box.StepAnim(&a));
        ++ticks;
      }
      EXPECT_EQ(ticks, wait + 1);
      EXPECT_GE(wait, 1);
      EXPECT_LE(wait, n == 0 ? 1 : n);
    }
  }
}

TEST(SpriteAnim, StepAnimRefusesWhatCannotRun) {
  Sprites s;
  BalWriter w;
  w.Bitmap(opaque_dot(1)).Animation("a", {bal_frame(1, 0, 1)});
  TBal* bal = s.Load(w);
  struct Case {
    const char* name;
    bool bal;
    int anim, step;
  } cases[] = {{"no sprite file", false, 0, 0}, {"animation -1", true, -1, 0}, {"animation past the end", true, 1, 0},
               {"stopped", true, 0, -1}, {"step past the end", true, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SOANM a;
    if (c.bal) a.SetBal(bal);
    a.AnimIndex = c.anim;
    a.Step = c.step;
    a.Wait = -1;
    EXPECT_FALSE(s.box.StepAnim(&a));
    EXPECT_EQ(a.Step, c.step);
    EXPECT_EQ(a.Wait, -1);
    EXPECT_EQ(blue(s.box.Screen, 0, 0), 0);
  }
}

TEST(SpriteAnim, EightBitCellPixels) {
  // A 4 x 2 cell: top row 0 1 2 0, bottom row 3 0 1 2, placed with its offset (2, 1).
  struct Case {
    const char* name;
    uint16_t flags;
    int dst_bits;
    int x, y;
    std::vector<int> top, bottom;  // blue of the eight pixels under the cell; -1 untouched (85)
    bool drawn;
  };
  const Case cases[] = {
      {"transparent index 0", 0x00, 24, 10, 20, {-1, 10, 20, -1}, {30, -1, 10, 20}, true},
      {"one flag is not opaque", 0x10, 24, 10, 20, {-1, 10, 20, -1}, {30, -1, 10, 20}, true},
      {"opaque", 0x30, 24, 10, 20, {0, 10, 20, 0}, {30, 0, 10, 20}, true},
      {"32-bit destination", 0x00, 32, 10, 20, {-1, 10, 20, -1}, {30, -1, 10, 20}, true},
      {"cut at the right edge", 0x30, 24, 60, 20, {0, 10, -2, -2}, {30, 0, -2, -2}, true},
      {"cut at the bottom edge", 0x30, 24, 10, 46, {0, 10, 20, 0}, {-2, -2, -2, -2}, true},
      {"one left of the edge", 0x30, 24, -3, 20, {}, {}, false},
      {"one above the edge", 0x30, 24, 10, -2, {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sprites s;
    BalBitmap b = BalBitmap::Indexed(4, 2, {0, 1, 2, 0, 3, 0, 1, 2}, tens_palette());
    b.flags = c.flags;
    b.x = 2;
    b.y = 1;
    BalWriter w;
    w.Bitmap(b);
    TBal* bal = s.Load(w);
    TDIBUnit* dst = s.box.Screen;
    std::unique_ptr<TDIBUnit> own;
    if (c.dst_bits != 24) {
      own = std::make_unique<TDIBUnit>();
      own->Create(64, 48, c.dst_bits);
      dst = own.get();
    }
    fill(dst, 85);
    s.box.Screen->ResetDirty();
    s.box.DrawCell(c.dst_bits == 24 ? nullptr : dst, bal, 0, c.x, c.y);
    const int left = c.x + 2, top = c.y + 1;
    if (!c.drawn) {
      int changed = 0;
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) changed += blue(dst, x, y) != 85;
      EXPECT_EQ(changed, 0);
      EXPECT_TRUE(s.box.Screen->Dirty.Empty());
      continue;
    }
    for (int row = 0; row < 2; ++row) {
      const std::vector<int>& want = row == 0 ? c.top : c.bottom;
      for (int k = 0; k < 4; ++k) {
        if (want[size_t(k)] == -2) continue;  // outside the destination
        SCOPED_TRACE(::testing::Message() << "row " << row << " column " << k);
        const uint8_t* p = TDIBBox::PixelAddress(dst, left + k, top + row);
        const int v = want[size_t(k)] < 0 ? 85 : want[size_t(k)];
        EXPECT_EQ(p[0], v);
        EXPECT_EQ(p[2], want[size_t(k)] < 0 ? 85 : v + 2);
        if (c.dst_bits == 32) {
          EXPECT_EQ(p[3], 85);  // only colour bytes are written
        }
      }
    }
    if (c.dst_bits == 24) {
      // The dirty rectangle is the drawn area, cut at the edges.
      EXPECT_EQ(s.box.Screen->Dirty.MinX, left);
      EXPECT_EQ(s.box.Screen->Dirty.MinY, top);
      EXPECT_EQ(s.box.Screen->Dirty.MaxX, std::min(left + 3, 63));
      EXPECT_EQ(s.box.Screen->Dirty.MaxY, std::min(top + 1, 47));
    }

    // Erasing restores exactly what was drawn, from the backdrop.
    TDIBUnit back;
    back.Create(64, 48, 24);
    fill(&back, 44);
    s.box.EraseCell(c.dst_bits == 24 ? nullptr : dst, &back, bal, 0, c.x, c.y);
    for (int row = 0; row < 2; ++row) {
      const std::vector<int>& want = row == 0 ? c.top : c.bottom;
      for (int k = 0; k < 4; ++k) {
        if (want[size_t(k)] == -2) continue;
        EXPECT_EQ(blue(dst, left + k, top + row), want[size_t(k)] == -1 ? 85 : 44) << row << "," << k;
      }
    }
  }
}

TEST(SpriteAnim, AlphaCellPixels) {
  Sprites s;
  BalBitmap b = BalBitmap::Alpha(3, 1, {255, 255, 255, 128, 9, 8, 7, 255, 200, 200, 200, 0});
  b.x = -1;
  BalWriter w;
  w.Bitmap(b);
  TBal* bal = s.Load(w);
  TDIBUnit back2;
  back2.Create(64, 48, 24);
  fill(&back2, 66);
  s.box.EraseBack2 = &back2;
  fill(s.box.Screen, 0);
  s.box.DrawCell(nullptr, bal, 0, 11, 4);
  EXPECT_EQ(blue(s.box.Screen, 10, 4), 128);  // table[128][255] + table[127][0]
  EXPECT_EQ(TDIBBox::PixelAddress(s.box.Screen, 11, 4)[2], 7);
  EXPECT_EQ(blue(s.box.Screen, 12, 4), 0);  // alpha 0 is not drawn
  EXPECT_EQ(s.box.CellClip.left, 10);
  EXPECT_EQ(s.box.CellClip.right, 12);
  EXPECT_EQ(s.box.CellClip.top, 4);
  EXPECT_EQ(s.box.CellClip.bottom, 4);

  // Erasing takes EraseBack2 whatever back is passed, and skips alpha 0.
  TDIBUnit other;
  other.Create(64, 48, 24);
  fill(&other, 99);
  TDIBUnit* screen = s.box.Screen;
  TDIBBox::PixelAddress(screen, 12, 4)[0] = 1;
  s.box.EraseCell(nullptr, &other, bal, 0, 11, 4);
  EXPECT_EQ(blue(screen, 10, 4), 66);
  EXPECT_EQ(blue(screen, 11, 4), 66);
  EXPECT_EQ(blue(screen, 12, 4), 1);

  // Outside the screen nothing is drawn, but the clip rectangle and the dirty mark are the
  // whole cell's, set before the outside test.
  screen->ResetDirty();
  s.box.DrawCell(nullptr, bal, 0, 0, 4);
  EXPECT_EQ(s.box.CellClip.left, -1);
  EXPECT_EQ(s.box.CellClip.right, 1);
  EXPECT_EQ(screen->Dirty.MinX, -1);
  EXPECT_EQ(screen->Dirty.MaxX, 1);
  EXPECT_EQ(blue(screen, 0, 4), 0);
}

TEST(SpriteAnim, ErasingThroughAMissingOrSmallerBackdrop) {
  Sprites s;
  BalBitmap b8 = BalBitmap::Indexed(4, 4, std::vector<uint8_t>(16, 1), tens_palette());
  BalWriter w;
  w.Bitmap(b8).Bitmap(BalBitmap::Alpha(4, 4, std::vector<uint8_t>(64, 255)));
  TBal* bal = s.Load(w);
  fill(s.box.Screen, 3);
  for (int index : {0, 1}) {
    SCOPED_TRACE(index);
    s.box.EraseBack2 = nullptr;
    s.box.EraseCell(nullptr, nullptr, bal, index, 8, 8);  // no backdrop: nothing happens
    EXPECT_EQ(blue(s.box.Screen, 8, 8), 3);
    TDIBUnit small;
    small.Create(10, 10, 24);
    fill(&small, 50);
    s.box.EraseBack2 = &small;
    s.box.EraseCell(nullptr, &small, bal, index, 8, 8);
    EXPECT_EQ(blue(s.box.Screen, 9, 9), 50);
    EXPECT_EQ(blue(s.box.Screen, 10, 9), 3);  // past the backdrop
    EXPECT_EQ(blue(s.box.Screen, 9, 10), 3);
    fill(s.box.Screen, 3);
  }
  s.box.EraseBack2 = nullptr;

  // A backdrop that goes with its layer is forgotten, not left dangling.
  TDIBUnit* bg = s.box.NewLayer(64, 48, "Bg");
  TDIBUnit* cg = s.box.NewLayer(64, 48, "CG0");
  s.box.EraseBack = bg;
  s.box.EraseBack2 = cg;
  s.box.DeleteLayer(bg);
  EXPECT_EQ(s.box.EraseBack, nullptr);
  EXPECT_EQ(s.box.EraseBack2, cg);
  s.box.DeleteLayer(cg);
  EXPECT_EQ(s.box.EraseBack2, nullptr);
}

TEST(SpriteAnim, HitTests) {
  Sprites s;
  BalBitmap wide = BalBitmap::Indexed(8, 4, std::vector<uint8_t>(32, 0), tens_palette());  // all transparent
  wide.x = 2;
  wide.y = 1;
  BalWriter w;
  w.Bitmap(wide).Bitmap(BalBitmap::None()).Bitmap(BalBitmap::Alpha(4, 4, std::vector<uint8_t>(64, 0)));
  // Cells 0 and 1 of "pair" overlap; the first one is reported.
  w.Pattern("pair", {{0, 10, 0, 0}, {2, 10, 0, 0}}).Pattern("empty", {{1, 0, 0, 0}});
  w.Animation("cell", {bal_frame(1, 0, 1)}).Animation("pattern", {bal_frame(2, 0, 1)});
  TBal* bal = s.Load(w);

  struct Case {
    int px, py;
    bool hit;
  } cell[] = {{12, 21, true}, {19, 24, true}, {11, 21, false}, {20, 21, false}, {12, 20, false}, {12, 25, false}};
  for (const Case& c : cell) {
    SCOPED_TRACE(::testing::Message() << c.px << "," << c.py);
    EXPECT_EQ(s.box.HitTestCell(bal, 0, 10, 20, c.px, c.py), c.hit);  // transparent pixels hit
  }
  EXPECT_FALSE(s.box.HitTestCell(bal, 1, 0, 0, 0, 0));  // no bitmap, no header to read
  EXPECT_FALSE(s.box.HitTestCell(bal, 3, 0, 0, 0, 0));
  EXPECT_FALSE(s.box.HitTestCell(nullptr, 0, 0, 0, 0, 0));

  // Patterns: at (0, 0), or at a place.
  EXPECT_EQ(s.box.HitTestPattern(bal, 0, 12, 1), 0);
  EXPECT_EQ(s.box.HitTestPattern(bal, 0, 10, 0), 1);  // only the 4 x 4 cell covers it
  EXPECT_EQ(s.box.HitTestPattern(bal, 0, 112, 1), -1);
  EXPECT_EQ(s.box.HitTestPattern(bal, 1, 0, 0), -1);
  EXPECT_EQ(s.box.HitTestPattern(bal, 5, 12, 1), -1);
  EXPECT_TRUE(s.box.HitTestPatternAt(bal, 0, 100, 0, 112, 1));
  EXPECT_FALSE(s.box.HitTestPatternAt(bal, 0, 100, 0, 12, 1));

  // Animations answer for what they show, at their place.
  SOANM a;
  a.SetBal(bal);
  a.X = 100;
  a.AnimIndex = 1;
  a.Wait = -1;
  EXPECT_FALSE(s.box.HitTestAnim(&a, 110, 0));  // nothing shown yet
  s.box.StepAnim(&a);
  EXPECT_TRUE(s.box.HitTestAnim(&a, 110, 0));
  EXPECT_FALSE(s.box.HitTestAnim(&a, 10, 0));
  a.Step = -1;
  EXPECT_FALSE(s.box.HitTestAnim(&a, 110, 0));
  a.AnimIndex = 0;
  a.Step = 0;
  a.Wait = -1;
  s.box.StepAnim(&a);
  EXPECT_TRUE(s.box.HitTestAnim(&a, 102, 1));
  EXPECT_FALSE(s.box.HitTestAnim(&a, 101, 1));
}

TEST(SpriteAnim, PatternsByNameAndReset) {
  Sprites s;
  BalWriter w;
  w.Bitmap(opaque_dot(3)).Pattern("Dots", {{0, 0, 0, 0}, {0, 1, 1, 0}});
  w.Animation("a", {bal_frame(2, 0, 0)});
  TBal* bal = s.Load(w);
  TDIBUnit* bg = s.box.NewLayer(64, 48, "Bg");
  fill(bg, 9);
  s.box.DrawPatternByName(nullptr, bal, "dots", 5, 5);
  EXPECT_EQ(blue(s.box.Screen, 5, 5), 30);
  EXPECT_EQ(blue(s.box.Screen, 6, 6), 30);
  s.box.DrawPatternByName(nullptr, bal, "none", 7, 7);
  EXPECT_EQ(blue(s.box.Screen, 7, 7), 0);
  s.box.ErasePatternByName(nullptr, bg, bal, "DOTS", 5, 5);
  EXPECT_EQ(blue(s.box.Screen, 5, 5), 9);
  EXPECT_EQ(blue(s.box.Screen, 6, 6), 9);

  s.box.EraseBack = bg;
  SOANM a;
  a.SetBal(bal);
  a.X = a.Y = 20;
  a.Wait = -1;
  EXPECT_TRUE(s.box.StepAnim(&a));
  EXPECT_EQ(blue(s.box.Screen, 21, 21), 30);
  s.box.ResetAnim(&a);
  EXPECT_EQ(blue(s.box.Screen, 21, 21), 9);
  EXPECT_EQ(a.Shown, nullptr);
  EXPECT_EQ(a.Step, 0);
  EXPECT_EQ(a.Wait, 0);
}

TEST(SpriteAnim, RegistryFindsByNameAndOutlivesNoHolder) {
  std::unique_ptr<SOANM> held = std::make_unique<SOANM>();
  {
    Sprites s;
    BalWriter w;
    w.Animation("a", {bal_frame(0, 0, 0)});
    TBal* bal = s.Load(w, "Cursor");
    EXPECT_EQ(s.box.FindBal("CURSOR"), bal);
    EXPECT_EQ(s.box.FindBal("other"), nullptr);
    // A file that is not a sprite file is registered all the same, empty.
    std::string junk = s.dir.File("junk");
    ASSERT_TRUE(platform::write_whole_file(junk, "JUNKJUNK", 8));
    int handle = platform::file_open_read(junk);
    TBal* empty = s.box.LoadBal(handle, "junk");
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(s.box.FindBal("Junk"), empty);
    EXPECT_TRUE(empty->Dbl->Empty);
    EXPECT_TRUE(empty->AnimationNames.empty());
    held->SetBal(bal);
  }
  // The compositor is gone; the animation's reference kept its sprite file.
  EXPECT_EQ(held->Bal->RefCount, 1);
  EXPECT_EQ(held->Bal->AnimationNames[0], "a");
}

TEST(SpriteAnim, CursorFromTheDataArchive) {
  TempDir dir;
  testing_support::ScopedChdir cd(dir.path());
  // A cursor of two frames: a 32-bit arrow and an 8-bit one, with their offsets.
  BalBitmap arrow = BalBitmap::Alpha(2, 2, {0, 0, 255, 255, 0, 0, 255, 128, 0, 0, 255, 255, 0, 0, 255, 0});
  BalBitmap dot = BalBitmap::Indexed(2, 1, {4, 0}, tens_palette());
  dot.x = 1;
  BalWriter w;
  w.Bitmap(arrow).Bitmap(dot);
  w.Animation("クリック", {bal_frame(1, 0, 2), bal_frame(1, 1, 2), bal_frame(3, 0, 0)});
  tools::ArcWriter arc_writer;
  arc_writer.Add("data", "cursor.bal", w.Build()).Add("data", "other", std::string("x"));
  ASSERT_TRUE(arc_writer.Write("KESO_zizid.ARC"));

  TDIBBox box;
  box.CreateScreen(800, 600);
  TDIBUnit* bg = box.NewLayer(800, 600, "Bg");
  TDIBUnit* cg = box.NewLayer(800, 600, "CG0");
  fill(bg, 0x11);
  fill(cg, 0x22);
  fill(box.Screen, 0x11);
  box.EraseBack = bg;
  box.EraseBack2 = cg;

  TArcLoad arc;
  ASSERT_TRUE(arc.Open("KESO_zizid.ARC"));
  ASSERT_TRUE(arc.OpenFile("DATA\\Cursor.bal"));
  const int fd = arc.Handle;
  box.LoadBal(arc.Handle, "CURSOR");
  arc.DetachHandle();
  EXPECT_EQ(arc.Handle, -1);
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);

  TBal* cursor = box.FindBal("cursor");
  ASSERT_NE(cursor, nullptr);
  SOANM a;
  a.SetBal(cursor);
  a.AnimIndex = cursor->FindAnimation("クリック");
  ASSERT_EQ(a.AnimIndex, 0);
  a.X = 798;
  a.Y = 598;
  a.Wait = -1;

  box.Screen->ResetDirty();
  ASSERT_TRUE(box.StepAnim(&a));  // the arrow, blended at the bottom-right corner
  const uint8_t* p = TDIBBox::PixelAddress(box.Screen, 799, 598);
  EXPECT_EQ(p[2], box.BlendTable[128][255] + box.BlendTable[127][0x11]);
  EXPECT_EQ(TDIBBox::PixelAddress(box.Screen, 798, 599)[2], 255);
  EXPECT_EQ(TDIBBox::PixelAddress(box.Screen, 799, 599)[2], 0x11);
  EXPECT_EQ(box.Screen->Dirty.MinX, 798);
  EXPECT_EQ(box.Screen->Dirty.MaxY, 599);
  ASSERT_TRUE(box.StepAnim(&a));
  ASSERT_TRUE(box.StepAnim(&a));  // the dot replaces the arrow, which is erased from CG0
  EXPECT_EQ(TDIBBox::PixelAddress(box.Screen, 798, 598)[2], 0x22);
  EXPECT_EQ(TDIBBox::PixelAddress(box.Screen, 799, 599)[2], 0x11);  // alpha 0: never touched
  EXPECT_EQ(blue(box.Screen, 799, 598), 40);
  ASSERT_TRUE(box.StepAnim(&a));
  ASSERT_TRUE(box.StepAnim(&a));  // jump: the arrow again, the dot erased from Bg
  EXPECT_EQ(blue(box.Screen, 799, 598), box.BlendTable[128][0] + box.BlendTable[127][0x11]);
  box.EraseAnim(&a);
  EXPECT_EQ(a.Shown, nullptr);
  EXPECT_EQ(TDIBBox::PixelAddress(box.Screen, 798, 598)[2], 0x22);
  EXPECT_EQ(TDIBBox::PixelAddress(box.Screen, 799, 598)[2], 0x22);
}
