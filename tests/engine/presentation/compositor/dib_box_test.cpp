#include "engine/presentation/compositor/dib_box.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/file.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/bitmap_writer.h"
#include "platform/headless/memory_draw_target.h"
#include "platform/headless/memory_window.h"
#include "platform/testing/fake_glyph_service.h"
#include "platform/testing/fake_presenter.h"

using platform::FakeGlyphService;
using platform::MemoryDrawTarget;

namespace {

// The dirty rectangle stays as screen creation left it; a test that depends on it has to reset it
// first.
std::unique_ptr<TDIBBox> box_with_screen(int w = 800, int h = 600) {
  auto box = std::make_unique<TDIBBox>();
  box->CreateScreen(w, h);
  return box;
}

// Screen pixel (x, y) = (x, y, x ^ y), low bytes.
void paint_coordinates(TDIBUnit* u) {
  for (int y = 0; y < u->Height; ++y)
    for (int x = 0; x < u->Width; ++x) {
      uint8_t* p = TDIBBox::PixelAddress(u, x, y);
      // In a screen of 800 × 600 the last pixel (799, 599) holds 31 and 87 in its first two bytes.
      p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x ^ y);
    }
}

}  // namespace

TEST(DIBBox, ConstructionTables) {
  TDIBBox box;
  // The table runs from 0 to 64, the 65 levels a GGO_GRAY8_BITMAP glyph can have. The checked
  // points fit 255 × (i / 64)^0.3, rounded: level 32 gives 207, well above the linear 127, which
  // makes thin strokes stronger.
  const struct {
    int i;
    uint8_t v;
  } grey[] = {{0, 0}, {1, 73}, {2, 90}, {32, 207}, {63, 254}, {64, 255}};
  for (const auto& g : grey) EXPECT_EQ(box.GreyGamma[g.i], g.v) << g.i;
  EXPECT_EQ(box.BlendTable[128][255], 128);
  // The first index is the weight, the second the colour value. 1 × 128 / 255 is about 0.502 and
  // must come out as 1, so products are rounded and not cut off.
  EXPECT_EQ(box.BlendTable[1][128], 1);

  const struct {
    int k;
    uint8_t b, g, r;
  } colours[] = {{0, 1, 1, 1}, {2, 0, 0, 255}, {8, 24, 24, 24}, {11, 255, 63, 63}, {13, 175, 255, 255}, {15, 255, 255, 255}};
  for (const auto& c : colours) {
    SCOPED_TRACE(c.k);
    EXPECT_EQ(box.ColorTable[c.k].rgbBlue, c.b);
    EXPECT_EQ(box.ColorTable[c.k].rgbGreen, c.g);
    EXPECT_EQ(box.ColorTable[c.k].rgbRed, c.r);
    EXPECT_EQ(box.ColorTable[c.k].rgbReserved, 0);
    // ColorRefs holds the same colours with red in the low byte, the reverse of the blue-first
    // table entry. Entry 11, with blue 255 and green and red 63, becomes 0xFF3F3F.
    EXPECT_EQ(box.ColorRefs[c.k], uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16);
  }
  // The matrix entries are 16.16 fixed point, where 0x10000 is 1, so glyphs are fetched unscaled.
  EXPECT_EQ(box.GlyphMatrix.eM11, 0x10000);
  EXPECT_EQ(box.GlyphMatrix.eM22, 0x10000);
  EXPECT_EQ(box.GlyphMatrix.eM12, 0);
  EXPECT_EQ(box.CurrentColor, 15);
  EXPECT_TRUE(box.GlyphShadow);
  EXPECT_FALSE(box.GlyphOutlines);
  EXPECT_FALSE(box.TwoColourGlyphs);
  EXPECT_FALSE(box.ScreenCreated);
  // Construction makes the font and the glyph buffer but no screen, so operations that need one
  // must cope with null until CreateScreen has run.
  EXPECT_EQ(box.Screen, nullptr);
  EXPECT_NE(box.BoxFont, nullptr);
  EXPECT_EQ(box.GlyphBuffer[0], 0);
  EXPECT_EQ(box.GlyphBuffer[TDIBBox::kGlyphBufferSize - 1], 0);
}

TEST(DIBBox, CreateScreenAndUseMMX) {
  auto box = box_with_screen();
  ASSERT_NE(box->Screen, nullptr);
  EXPECT_TRUE(box->ScreenCreated);
  EXPECT_EQ(box->ScreenWidth, 800);
  EXPECT_EQ(box->Screen->Height, 600);
  EXPECT_EQ(box->Screen->BytesPerPixel, 3);
  EXPECT_NE(box->Screen->DC, nullptr);  // drawable and presentable
  box->SetUseMMX(true);
  // Switching on is only a request: the flag follows what the processor reports. Switching off
  // always takes effect.
  EXPECT_EQ(box->UseMMX, DetectMMX() != 0);
  box->SetUseMMX(false);
  EXPECT_FALSE(box->UseMMX);
}

TEST(DIBBox, ProbeGlyphOutline) {
  {
    // The probe asks for a glyph through the screen's device context, so without a screen it can
    // only report failure.
    TDIBBox no_screen;
    EXPECT_FALSE(no_screen.ProbeGlyphOutline());
  }
  // A blank glyph returns size 0, which must count as success and not be taken for an error. The
  // probe may clear GlyphOutlines but never sets it, so a setting that was already off stays off.
  struct Case {
    const char* what;
    bool fails;
    bool outlines_before;
    bool result, outlines_after;
  } cases[] = {
      {"a blank ideographic space succeeds", false, true, true, true},
      {"the probe never switches outlines on", false, false, true, false},
      {"a failure switches them off", true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeGlyphService fake;
    platform::ScopedGlyphService installed(&fake);
    // 0x8140 is the ideographic space in code page 932, the character the probe asks for.
    if (c.fails) fake.failing.insert(0x8140);
    auto box = box_with_screen(16, 16);
    box->BoxFont->Name = "box font";
    TFont other;
    // Another font is selected first, so the checks can tell that the request used BoxFont and
    // that the earlier selection came back.
    box->Screen->DC->SelectObject(other.Handle());
    box->GlyphOutlines = c.outlines_before;
    EXPECT_EQ(box->ProbeGlyphOutline(), c.result);
    EXPECT_EQ(box->GlyphOutlines, c.outlines_after);
    ASSERT_FALSE(fake.requests.empty());
    EXPECT_EQ(fake.requests.back().face, "box font");
    EXPECT_EQ(fake.requests.back().code, 0x8140u);
    EXPECT_EQ(fake.requests.back().format, GGO_GRAY8_BITMAP);
    EXPECT_EQ(box->Screen->DC->font, other.Handle());  // the previous font is selected again
  }
  // With the installed fonts the probe succeeds, so settings never record "no outlines".
  auto box = box_with_screen(16, 16);
  box->BoxFont->Name = "ＭＳ ゴシック";
  box->BoxFont->Height = -28;
  EXPECT_TRUE(box->ProbeGlyphOutline());
}

TEST(DIBBox, PresentToCopiesTheDirtyRectangleInsideBothSurfaces) {
  // A negative corner is moved to 0 with the size kept: 50 × 30 at (-20, -10) is copied as 50 × 30
  // at (0, 0). At (790, 590) the 800 × 600 surfaces leave 10 × 10 of the 50 × 50 box.
  struct Case {
    const char* what;
    int x, y, w, h;  // AddDirtyBox; w = 0 leaves the rectangle empty
    bool copies;
    MemoryDrawTarget::Copy copy;
  } cases[] = {
      {"empty", 0, 0, 0, 0, false, {}},
      {"inside", 10, 20, 30, 40, true, {10, 20, 10, 20, 30, 40}},
      {"negative corner", -20, -10, 50, 30, true, {0, 0, 0, 0, 50, 30}},
      {"past the right edge", 790, 590, 50, 50, true, {790, 590, 790, 590, 10, 10}},
      {"off the screen", 900, 700, 50, 50, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto box = box_with_screen();
    paint_coordinates(box->Screen);
    // Reset after painting, so the box added next is all there is to present.
    box->Screen->ResetDirty();
    if (c.w) box->Screen->AddDirtyBox(c.x, c.y, c.w, c.h);
    MemoryDrawTarget target(800, 600);
    box->PresentTo(&target);
    ASSERT_EQ(target.copies.size(), c.copies ? 1u : 0u);
    if (c.copies) {
      const MemoryDrawTarget::Copy& got = target.copies[0];
      EXPECT_EQ(got.dx, c.copy.dx);
      EXPECT_EQ(got.dy, c.copy.dy);
      EXPECT_EQ(got.w, c.copy.w);
      EXPECT_EQ(got.h, c.copy.h);
      // The copy's bottom right pixel must carry its own coordinates, which shows that the bytes
      // arrived and landed at the same place as in the screen.
      const uint8_t* p = target.Pixel(got.dx + got.w - 1, got.dy + got.h - 1);
      EXPECT_EQ(p[0], uint8_t(got.dx + got.w - 1));
      EXPECT_EQ(p[1], uint8_t(got.dy + got.h - 1));
    }
    // After any presentation the rectangle is empty.
    EXPECT_EQ(box->Screen->Dirty.MinX, 2000);
    EXPECT_EQ(box->Screen->Dirty.MinY, 2000);
    EXPECT_EQ(box->Screen->Dirty.MaxX, 0);
    EXPECT_EQ(box->Screen->Dirty.MaxY, 0);
  }
}

TEST(DIBBox, DrawToCopiesAWholeUnitAndKeepsTheDirtyRectangle) {
  auto box = box_with_screen(64, 32);
  paint_coordinates(box->Screen);
  // One dirty pixel, to show that DrawTo neither limits itself to the dirty area nor clears it.
  box->Screen->AddDirtyBox(1, 1, 1, 1);
  MemoryDrawTarget target(40, 40);  // smaller than the screen: cut to the target
  box->DrawTo(&target, nullptr);
  ASSERT_EQ(target.copies.size(), 1u);
  EXPECT_EQ(target.copies[0].w, 40);
  EXPECT_EQ(target.copies[0].h, 32);
  EXPECT_EQ(target.Pixel(39, 31)[0], 39);
  EXPECT_EQ(target.Pixel(39, 31)[1], 31);
  EXPECT_FALSE(box->Screen->Dirty.Empty());
  // A plain unit without a surface goes whole.
  TDIBUnit* layer = box->NewLayer(8, 4, "plain");
  paint_coordinates(layer);
  MemoryDrawTarget small(40, 40);
  box->DrawTo(&small, layer);
  ASSERT_EQ(small.copies.size(), 1u);
  EXPECT_EQ(small.copies[0].w, 8);
  // 7 ^ 3 is 4, the third byte of the layer's last pixel.
  EXPECT_EQ(small.Pixel(7, 3)[2], 7 ^ 3);
  TDIBBox no_screen;
  // Layer and target are both usable here, yet a compositor without a screen copies nothing, so
  // the count stays at 1.
  no_screen.DrawTo(&small, layer);
  EXPECT_EQ(small.copies.size(), 1u);
}

TEST(DIBBox, LayersAndUnitCopies) {
  auto box = box_with_screen(8, 8);
  TDIBUnit* a = box->NewLayer(8, 8, "PIC0");
  TDIBUnit* b = box->NewLayerDIB(8, 8, "PIC1");
  ASSERT_EQ(box->Layers.size(), 2u);
  EXPECT_EQ(a->Name, "PIC0");
  EXPECT_EQ(a->DC, nullptr);
  // Only NewLayerDIB gives the layer a device context; a layer from NewLayer is plain memory.
  EXPECT_NE(b->DC, nullptr);

  TDIBUnit stranger;
  stranger.Create(8, 8, 24);
  // A unit the compositor does not own is ignored. This one lives on the stack, so deleting it
  // would be an error.
  box->DeleteLayer(&stranger);
  EXPECT_EQ(box->Layers.size(), 2u);
  // The pointer a is dead after this call. The pointer b stays valid although its layer moves from
  // index 1 to 0, because the list holds owning pointers and not the units themselves.
  box->DeleteLayer(a);
  ASSERT_EQ(box->Layers.size(), 1u);
  EXPECT_EQ(box->Layers[0].get(), b);

  // A null source is the screen.
  paint_coordinates(box->Screen);
  box->CopyUnit(b, nullptr);
  EXPECT_EQ(TDIBBox::PixelAddress(b, 5, 6)[0], 5);
  EXPECT_EQ(TDIBBox::PixelAddress(b, 5, 6)[1], 6);
  // Each unit differs from the 8 × 8, 24-bit screen in just one property. A refused copy leaves
  // the byte at 0, where an accepted one would put 5.
  struct Case {
    const char* what;
    int w, h, bits;
  } refused[] = {{"other width", 9, 8, 24}, {"other height", 8, 7, 24}, {"other depth", 8, 8, 32}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    TDIBUnit u;
    u.Create(c.w, c.h, c.bits);
    box->CopyUnit(&u, nullptr);
    EXPECT_EQ(TDIBBox::PixelAddress(&u, 5, 6)[0], 0);
  }
}

TEST(DIBBox, FindImageUnitIgnoresCase) {
  TDIBBox box;
  // Full-width letters must match across case as well, not only ASCII ones.
  for (const char* name : {"MainWin.bmp", "ｗｉｎ２.bmp"}) {
    auto u = std::make_unique<TDIBUnit>();
    u->Name = platform::ansi_upper_case(name);  // as the registry stores names
    box.ImageUnits.push_back(std::move(u));
  }
  EXPECT_EQ(box.FindImageUnit("mainwin.bmp"), box.ImageUnits[0].get());
  EXPECT_EQ(box.FindImageUnit("MAINWIN.BMP"), box.ImageUnits[0].get());
  EXPECT_EQ(box.FindImageUnit("ＷＩＮ２.BMP"), box.ImageUnits[1].get());
  // The whole name has to match, extension included.
  EXPECT_EQ(box.FindImageUnit("mainwin"), nullptr);
  box.ClearImageUnits();
  EXPECT_TRUE(box.ImageUnits.empty());
}

TEST(DIBBox, GlyphOutlinesFitTheWorkBuffer) {
  FakeGlyphService fake;
  platform::ScopedGlyphService installed(&fake);
  std::vector<uint8_t> levels(100 * 100);
  // Levels cycle through 0 to 64. Rows are 100 bytes long, no multiple of 65, so neighbouring rows
  // differ and a shifted copy would show.
  for (size_t i = 0; i < levels.size(); ++i) levels[i] = uint8_t(i % 65);
  fake.glyphs['W'] = {100, 100, 1, 90, 100, levels};
  fake.glyphs['a'] = {5, 3, 0, 3, 6, std::vector<uint8_t>(15, 64)};
  fake.failing.insert('x');
  auto box = box_with_screen(16, 16);
  TFont f;
  box->Screen->DC->SelectObject(f.Handle());
  // Results are byte counts of whole rows, each padded to 4 bytes: 'a' is 5 wide, so 8 bytes × 3
  // rows give 24. In GGO_BITMAP, 100 pixels take 13 bytes, padded to 16, and 100 rows give 1600.
  // When a glyph is cut, the metrics report the reduced height, so a reader of the buffer stays
  // within the rows that were stored.
  struct Case {
    uint32_t code, format;
    uint32_t result, box_x, box_y;
  } cases[] = {
      {'a', GGO_GRAY8_BITMAP, 24, 5, 3},
      {'W', GGO_GRAY8_BITMAP, 4000, 100, 40},  // 100 rows of 100 bytes: the top 40 fit
      {'W', GGO_BITMAP, 1600, 100, 100},        // 16-byte rows: all fit
      {' ', GGO_GRAY8_BITMAP, 0, 0, 0},
      {'x', GGO_GRAY8_BITMAP, GDI_ERROR, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << char(c.code) << " " << c.format);
    GLYPHMETRICS gm{};
    // A leftover value that must be overwritten in every case, also when the glyph is blank or the
    // request fails.
    gm.gmBlackBoxX = 77;
    EXPECT_EQ(box->FetchGlyphOutline(box->Screen->DC, c.code, c.format, &gm), c.result);
    EXPECT_EQ(gm.gmBlackBoxX, c.box_x);
    EXPECT_EQ(gm.gmBlackBoxY, c.box_y);
    EXPECT_EQ(box->GlyphBits, box->GlyphBuffer.get());
  }
  box->FetchGlyphOutline(box->Screen->DC, 'W', GGO_GRAY8_BITMAP, nullptr);
  // Index 3999 is the last byte of the 40 rows that fit, and its level is 3999 % 65 = 34. The
  // metrics pointer was null in this call, which is allowed.
  EXPECT_EQ(box->GlyphBuffer[39 * 100 + 99], levels[39 * 100 + 99]);
}

TEST(DIBBox, LoadedImageUnitsAndLayers) {
  testing_support::TempDir dir;
  tools::BitmapWriter picture(4, 3, 24);
  picture.Position(30, 40).SetPixel(1, 2, {9, 8, 7});
  dir.Write("broken.bmp", {'B', 'M', 0, 0});
  // Declared after the directory, so it is destroyed first and the working directory has moved
  // back before the directory itself goes away.
  testing_support::ScopedChdir here(dir.path());
  ASSERT_TRUE(platform::make_directory("pics"));
  std::vector<uint8_t> bytes = picture.BuildBM();
  ASSERT_TRUE(platform::write_whole_file("pics\\MainWin.bmp", bytes.data(), bytes.size()));

  TDIBBox box;
  TDIBUnit* win = box.LoadImageUnitFile("PICS\\MainWin.bmp");  // named by its file-name part
  ASSERT_NE(win, nullptr);
  EXPECT_EQ(win->Name, "MAINWIN.BMP");
  EXPECT_EQ(win->Width, 4);
  EXPECT_EQ(win->X, 0);  // registered units sit at (0, 0), whatever the file says
  EXPECT_EQ(TDIBBox::PixelAddress(win, 1, 2)[2], 7);
  EXPECT_EQ(box.FindImageUnit("mainwin.bmp"), win);
  // A picture that does not load is still registered, empty; a missing file is not.
  TDIBUnit* broken = box.LoadImageUnitFile("broken.bmp");
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(broken->Name, "BROKEN.BMP");
  EXPECT_EQ(broken->Width, 0);
  EXPECT_EQ(box.LoadImageUnitFile("missing.bmp"), nullptr);
  EXPECT_EQ(box.ImageUnits.size(), 2u);

  // Layers leave the handle open, at the record's end.
  int handle = platform::file_open_read("pics\\MainWin.bmp");
  ASSERT_GE(handle, 0);
  // A layer keeps the position stored in its picture, here (30, 40), whereas the registered unit
  // above was put at (0, 0).
  TDIBUnit* layer = box.LoadLayer(handle, "PIC3");
  EXPECT_GE(handle, 0);
  EXPECT_EQ(layer->Name, "PIC3");
  EXPECT_EQ(layer->X, 30);
  EXPECT_EQ(layer->Height, 3);
  EXPECT_EQ(box.Layers.size(), 1u);
  // LoadLayer left the handle behind the record, so it must go back to the start before the same
  // picture can be read again.
  platform::file_seek(handle, 0, SEEK_SET);
  box.LoadImageUnit(handle, "again");
  // LoadImageUnit takes over the handle and sets the caller's variable to -1, so the caller must
  // not close it again.
  EXPECT_EQ(handle, -1);
}

// Destruction follows the compositor's order: the layouts with their fonts and caches go
// before the compositor's own glyph cache, and both while the presentation still stands.
TEST(DIBBox, DestructionReleasesLayoutsBeforeTheCacheAndThePresentation) {
  FakeGlyphService fake;
  platform::ScopedGlyphService installed(&fake);
  platform::FakePresenterSystem presenters;
  platform::ScopedPresenterSystem presenters_installed(&presenters);
  platform::MemoryWindow window{800, 600, 120, 80};
  std::vector<std::string> released;
  // Each released font is noted with its face name and whether a presenter still exists at that
  // moment, which makes the order of destruction visible.
  fake.on_release = [&](const std::string& face) {
    released.push_back(face + (presenters.live_presenters > 0 ? ", presentation up" : ""));
  };
  auto box = box_with_screen(64, 48);
  box->BoxFont->Name = "box face";
  // The face name is set first, since the cache's font is expected to be released under the name
  // "box face".
  box->SetFontCache(16);
  tagTXTLAYOUT* l = box->NewTextLayout();
  l->Font->Name = "layout face";
  l->Font->Height = -12;
  box->UpdateLayoutRect(l);
  box->AttachFontCache(l, 16);  // another face: a cache of its own
  box->SetPen(0, 1, 0);
  box->SetHollowBrush();
  ASSERT_TRUE(box->InitDirectDraw(&window, 64, 48));
  released.clear();  // fonts made and dropped while setting up
  // The compositor is destroyed here and not at the end of the test, while the fakes and the list
  // they write to still exist.
  box.reset();
  // The layout's font and its cache's, then the compositor's cache.
  EXPECT_EQ(released, (std::vector<std::string>{"layout face, presentation up", "layout face, presentation up",
                                                "box face, presentation up"}));
  // The presenter itself must be gone as well, after all the fonts.
  EXPECT_EQ(presenters.live_presenters, 0);
}
