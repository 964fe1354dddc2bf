/*
 * Checks how text layouts get their font caches, their screen rectangles and their pen positions,
 * with a fake glyph service standing in for real fonts. A layout is filled in field by field,
 * UpdateLayoutRect turns the fields into a clipped rectangle, and AttachFontCache finds or makes a
 * glyph cache for its face and height. BeginText then places the pen, BeginLayoutDraw shifts it
 * and selects the font into the target's surface, and EndLayoutDraw puts the earlier font back.
 * Layouts may share a cache, with one holder marked as owner, so several tests follow that
 * ownership as fonts change and layouts are cleared.
 */
#include "engine/presentation/text/txt_layout.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "engine/presentation/compositor/dib_box.h"
#include "tests/engine/presentation/text/text_fixture.h"
#include "platform/testing/fake_glyph_service.h"

using platform::FakeGlyphService;
using text_testing::ExactText;
using text_testing::TextFixture;

namespace {

// The shell's message layouts, as it creates them at start-up.
struct ShellRow {
  const char* name;
  // Sizes and spacings are in pixels. The height is stored positive here and negated when it is
  // given to the font; shadow and edge are narrowed to 16 bits for the layout's colour fields.
  int height, x, y, columns, rows, char_spacing, line_spacing, alignment, shadow, edge;
  bool framed;
  // Copied to the layout only for a framed row, so the zeros in the other rows are placeholders.
  int image_x, image_y;
  const char* face;
};
// The order matters: the second row makes the cache that the third, with the same face and height,
// then borrows, and the index test expects each layout's index to equal its row here.
constexpr ShellRow kShellRows[] = {
    {"イベント", 24, 12, 26, 25, 4, 1, 4, 0, 14, 8, true, 0, 450, "ＭＳ ゴシック"},
    {"ノベル", 24, 55, 41, 25, 20, 4, 2, 0, 14, 8, false, 0, 0, "ＭＳ 明朝"},
    {"History", 24, 80, 48, 25, 20, 1, 2, 0, 0, 8, false, 0, 0, "ＭＳ 明朝"},
};

// Builds the compositor and the three layouts above. Member order is part of the set-up: the fake
// service is installed before the box exists and is removed after the box is destroyed, since
// members are destroyed in reverse.
struct ShellBox {
  FakeGlyphService fake;  // descent 5, as the 24-pixel faces have
  platform::ScopedGlyphService installed{&fake};
  std::unique_ptr<TDIBBox> box = std::make_unique<TDIBBox>();
  TDIBUnit window;

  ShellBox() {
    // The screen comes before the layouts because their rectangles are cut to its 800 x 600. The
    // box font's cache is also made first, so the layouts are attached with it already there to be
    // compared.
    box->CreateScreen(800, 600);
    window.Create(800, 150, 24);
    box->BoxFont->Name = "ＭＳ ゴシック";
    box->BoxFont->Height = -28;
    box->SetFontCache(1024);
    for (const ShellRow& r : kShellRows) {
      tagTXTLAYOUT* l = box->NewTextLayout();
      l->Name = r.name;
      l->Font->Name = r.face;
      l->Font->Height = -r.height;
      l->X = r.x, l->Y = r.y, l->Columns = r.columns, l->Rows = r.rows;
      l->CharSpacing = r.char_spacing, l->LineSpacing = r.line_spacing, l->Alignment = r.alignment;
      l->ShadowColor = int16_t(r.shadow), l->OutlineColor = int16_t(r.edge);
      // A frameless layout keeps a null WindowImage, which also drops the extra spacing column and
      // line from its rectangle.
      if (r.framed) {
        l->WindowImage = &window;
        l->ImageX = r.image_x, l->ImageY = r.image_y;
      }
      box->UpdateLayoutRect(l);
      box->AttachFontCache(l, 1024);
    }
  }
  tagTXTLAYOUT* Find(const char* name) { return box->FindTextLayout(name); }
};

}  // namespace

TEST(TextLayouts, TheShellsTableSharesCachesByFaceAndHeight) {
  ShellBox s;
  tagTXTLAYOUT* event = s.Find("イベント");
  tagTXTLAYOUT* novel = s.Find("ノベル");
  tagTXTLAYOUT* history = s.Find("History");
  ASSERT_TRUE(event && novel && history);
  // The box font is the same face at 28 pixels: no layout of 24 pixels may take its cache.
  EXPECT_NE(event->Cache, s.box->FontCache.get());
  EXPECT_TRUE(event->OwnsCache);
  EXPECT_TRUE(novel->OwnsCache);
  // Both fonts are 24 pixels high, so here the face alone keeps the caches apart.
  EXPECT_NE(event->Cache, novel->Cache);
  EXPECT_EQ(history->Cache, novel->Cache);
  EXPECT_FALSE(history->OwnsCache);
  EXPECT_EQ(novel->Cache->Capacity, 1024);
  EXPECT_EQ(novel->Cache->Font->Name, "ＭＳ 明朝");
  EXPECT_EQ(s.box->FontCache->Font->Height, -28);

  // The framed layout's area: 12 + 25 × 25 + 1 wide, its bottom (4 × 28 + 4 + descent + 4
  // below 476) cut to the screen.
  EXPECT_EQ(event->Descent, 5);
  EXPECT_EQ(event->TextRect.left, 12);
  EXPECT_EQ(event->TextRect.top, 476);
  EXPECT_EQ(event->TextRect.right, 638);
  // Uncut, the bottom would be 476 + 112 + 4 + 5 + 4 = 601, one row below the screen.
  EXPECT_EQ(event->TextRect.bottom, 600);
  // Frameless: no extra spacing column or line.
  EXPECT_EQ(novel->TextRect.left, 55);
  // The pitch is 24 + 4 = 28, giving 755, and the bottom below comes to 570. Both lie inside the
  // screen, so these values show the plain sums without clipping.
  EXPECT_EQ(novel->TextRect.right, 55 + 25 * 28);
  EXPECT_EQ(novel->TextRect.bottom, 41 + 20 * 26 + 5 + 4);
}

TEST(TextLayouts, IndexesAndLookups) {
  ShellBox s;
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(s.box->GetTextLayout(i), nullptr);
    EXPECT_EQ(s.box->GetTextLayout(i)->Index, i);
    EXPECT_EQ(s.box->GetTextLayout(i)->Name, kShellRows[i].name);
  }
  EXPECT_EQ(s.box->GetTextLayoutCount(), 3);
  EXPECT_EQ(s.box->GetTextLayout(-1), nullptr);
  EXPECT_EQ(s.box->GetTextLayout(3), nullptr);
  EXPECT_EQ(s.box->FindTextLayout("history"), nullptr);  // names compare exactly
  EXPECT_EQ(s.box->FindTextLayout("History"), s.box->GetTextLayout(2));

  // The default layout stands outside the numbered list: the count of 3 leaves it out, and
  // selecting it gives index -1.
  EXPECT_EQ(s.box->CurrentLayout, &s.box->DefaultLayout);
  EXPECT_EQ(s.box->DefaultLayout.Name, "Default");
  s.box->SelectLayout(s.box->GetTextLayout(1));
  EXPECT_EQ(s.box->CurrentLayoutIndex, 1);
  s.box->SelectLayout(&s.box->DefaultLayout);
  EXPECT_EQ(s.box->CurrentLayoutIndex, -1);
  EXPECT_EQ(s.box->CurrentLayout, &s.box->DefaultLayout);

  // A new layout starts empty, with a font of its own.
  tagTXTLAYOUT* fresh = s.box->NewTextLayout();
  EXPECT_EQ(fresh->Index, 3);
  EXPECT_TRUE(fresh->Name.empty());
  EXPECT_TRUE(fresh->NameTag.empty());
  EXPECT_NE(fresh->Font, nullptr);
  EXPECT_EQ(fresh->Cache, nullptr);
  EXPECT_FALSE(fresh->OwnsCache);

  // Select a listed layout before clearing, or the last check would pass without the selection
  // ever having to move. The pointer must not be used after the clear.
  s.box->SelectLayout(fresh);
  s.box->ClearTextLayouts();
  EXPECT_EQ(s.box->GetTextLayoutCount(), 0);
  EXPECT_EQ(s.box->CurrentLayout, &s.box->DefaultLayout);  // not left pointing at a freed layout
}

// Rectangles are summed from the unclipped origin and only then cut to the screen. At x -30, two
// columns of 24 end at 18 while the left edge becomes 0; at x 700, twenty columns of 26 would
// reach 1220 and stop at 800. A ruby sheet raises the top by 12 and leaves the other edges alone.
TEST(TextLayouts, TextRectangles) {
  struct Case {
    const char* what;
    bool framed;
    int image_x, image_y, x, y, columns, rows, char_spacing, line_spacing;
    bool ruby;
    TRect rect;
  } cases[] = {
      {"frameless, right edge on the screen's", false, 0, 0, 80, 48, 20, 2, 2, 2, false, {80, 48, 600, 48 + 2 * 26 + 5 + 4}},
      {"beyond the right edge", false, 0, 0, 700, 10, 20, 1, 2, 0, false, {700, 10, 800, 10 + 24 + 5 + 4}},
      {"left of the screen", false, 0, 0, -30, -5, 2, 1, 0, 0, false, {0, 0, 18, 28}},
      {"framed: one spacing wider and taller", true, 100, 200, 10, 20, 10, 2, 3, 5, false,
       {110, 220, 110 + 10 * 27 + 3, 220 + 2 * 29 + 5 + 5 + 4}},
      {"a ruby sheet makes room above", false, 0, 0, 80, 48, 20, 2, 2, 2, true, {80, 36, 600, 48 + 2 * 26 + 5 + 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShellBox s;
    // Never given a size: the ruby case needs no more than a non-null sheet pointer.
    TDIBUnit sheet;
    tagTXTLAYOUT* l = s.box->NewTextLayout();
    l->Font->Height = -24;
    if (c.framed) l->WindowImage = &s.window;
    if (c.ruby) l->RubySheet = &sheet;
    l->ImageX = c.image_x, l->ImageY = c.image_y, l->X = c.x, l->Y = c.y;
    l->Columns = c.columns, l->Rows = c.rows, l->CharSpacing = c.char_spacing, l->LineSpacing = c.line_spacing;
    s.box->UpdateLayoutRect(l);
    EXPECT_EQ(l->TextRect.left, c.rect.left);
    EXPECT_EQ(l->TextRect.top, c.rect.top);
    EXPECT_EQ(l->TextRect.right, c.rect.right);
    EXPECT_EQ(l->TextRect.bottom, c.rect.bottom);
    // These stay the same whatever spacing a case sets. The rows of the rectangle step by the font
    // size of 24 plus line spacing, not by the 26 of CharHeight.
    EXPECT_EQ(l->MaxCharWidth, 24);
    EXPECT_EQ(l->CharHeight, 26);
  }
}

TEST(TextLayouts, SharedCachesOutliveTheLayoutThatMadeThem) {
  TextFixture f;
  tagTXTLAYOUT* a = f.Layout("face");
  tagTXTLAYOUT* b = f.Layout("face");
  // Without this, two null caches would satisfy the equality below.
  ASSERT_NE(a->Cache, nullptr);
  EXPECT_TRUE(a->OwnsCache);
  EXPECT_EQ(b->Cache, a->Cache);
  EXPECT_FALSE(b->OwnsCache);
  // Attaching the owner again (it finds b, which shares its own cache) keeps the cache.
  TFontCash* cache = a->Cache;
  f.box->AttachFontCache(a, 64);
  EXPECT_EQ(a->Cache, cache);
  EXPECT_TRUE(a->OwnsCache);

  // The owner moves to another face: the cache passes to b, which still uses it.
  a->Font->Name = "other face";
  f.box->AttachFontCache(a, 64);
  EXPECT_NE(a->Cache, cache);
  EXPECT_TRUE(a->OwnsCache);
  EXPECT_EQ(b->Cache, cache);
  // Ownership has to move along with the cache; otherwise nobody would delete it, or the old owner
  // would delete it while b still draws from it.
  EXPECT_TRUE(b->OwnsCache);
  f.Glyph(0x82A0, 1, 1, 0, 1, 8, {64});
  GLYPHMETRICS gm{};
  // The cache renders with whatever font the surface has selected, so b's font must be selected
  // before a glyph is asked for.
  f.box->Screen->DC->SelectObject(b->Font->Handle());
  EXPECT_NE(b->Cache->GetGlyph(0x82A0, f.box->Screen->DC, &gm), nullptr);  // alive (ASan)
  // Deleting the layouts deletes each cache once (ASan and LSan check both ways).
  f.box->ClearTextLayouts();
}

TEST(TextLayouts, LayoutsOfTheBoxFontTakeTheCompositorsCache) {
  TextFixture f;
  tagTXTLAYOUT* own = f.Layout("box face");
  // The fixture already gives both fonts -8; copying the height keeps the match if either changes.
  own->Font->Height = f.box->BoxFont->Height;
  f.box->AttachFontCache(own, 64);
  EXPECT_EQ(own->Cache, f.box->FontCache.get());
  EXPECT_FALSE(own->OwnsCache);
  tagTXTLAYOUT* other = f.Layout("text face");
  EXPECT_TRUE(other->OwnsCache);

  // A second SetFontCache for another box font: the layout that shared the old cache keeps
  // drawing, through a cache of its own; one of the new box font takes the new cache.
  f.box->BoxFont->Name = "text face";
  // The box font now has the face and height of the second layout, so the two swap roles: that one
  // gives up its own cache for the compositor's, and the first, left without a match, gets one of
  // its own.
  f.box->SetFontCache(32);
  EXPECT_EQ(other->Cache, f.box->FontCache.get());
  EXPECT_FALSE(other->OwnsCache);
  ASSERT_NE(own->Cache, nullptr);
  EXPECT_NE(own->Cache, f.box->FontCache.get());
  EXPECT_TRUE(own->OwnsCache);
  EXPECT_EQ(own->Cache->Font->Name, "box face");
  EXPECT_EQ(f.box->FontCache->Capacity, 32);
}

TEST(TextLayouts, ARenamedFontDrawsInItsNewFace) {
  TextFixture f;
  tagTXTLAYOUT* l = f.Layout("old face");
  f.Glyph(0x82A0, 2, 2, 0, 2, 8, {64, 64, 64, 64});
  const ExactText text("あ");
  f.box->BeginText(l, 0, text.c_str());
  f.box->DrawLayoutText(nullptr, l);
  ASSERT_FALSE(f.fake.requests.empty());
  EXPECT_EQ(f.fake.requests.back().face, "old face");

  // What the shell does when the player picks the other face.
  l->Font->Name = "new face";
  // Without the clear, the character would be a cache hit in the old face and no request would
  // reach the service.
  f.box->ClearFontCache();
  // Drop the requests of the first drawing, so that the count and the faces below belong to the
  // second alone.
  f.fake.requests.clear();
  f.box->BeginText(l, 0, text.c_str());
  f.box->DrawLayoutText(nullptr, l);
  ASSERT_EQ(f.fake.Renders(0x82A0), 1);
  for (const auto& r : f.fake.requests) EXPECT_EQ(r.face, "new face");
}

// ---- The pen model ----------------------------------------------------------------------

TEST(TextFlow, BeginTextPlacesThePenByLineAndAlignment) {
  struct Case {
    const char* what;
    int alignment, line;
    const char* text;
    int pen_x, pen_y, line_after, count;
  } cases[] = {
      // 20 columns, size 24, spacing 2: a pitch of 26; lines 24 + 4 apart.
      {"left", 0, 1, "あいうえお", 50, 40 + 28, 1, 5},
      {"right: 15 pitches in", 1, 0, "あいうえお", 50 + 15 * 26, 40, 0, 5},
      {"centred", 2, 0, "あいうえお", 50 + (520 - 130) / 2, 40, 0, 5},
      {"centred, wider than the line: toward zero", 2, 0, "あいうえおかきくけこさしすせそたちつてとなにぬ", 50 + (520 - 23 * 26) / 2, 40, 0, 23},
      {"single bytes are not counted", 1, 0, "ab", 50 + 20 * 26, 40, 0, 0},
      {"an unknown alignment is left", 7, 0, "あ", 50, 40, 0, 1},
      {"a negative line is the first", 0, -3, "", 50, 40, 0, 0},
      {"a line past the last is the last", 0, 6, "", 50, 40 + 3 * 28, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextFixture f(800, 600);
    tagTXTLAYOUT* l = f.box->NewTextLayout();
    // The pen's pitch comes from this height, 24 + 2 = 26, and not from the fixture's metrics of 8
    // by 10. Right alignment of five characters skips 20 - 5 = 15 pitches, so the pen starts at
    // 440; 23 centred characters need 598 of 520 pixels and start at 11, left of the layout.
    l->Font->Height = -24;
    l->X = 50, l->Y = 40, l->Columns = 20, l->Rows = 4, l->CharSpacing = 2, l->LineSpacing = 4;
    l->Alignment = c.alignment;
    // Stale values, so that the resets to column 0 and colour 15 can be seen.
    l->Column = 9;
    l->TextColor = 3;
    const ExactText text(c.text);
    f.box->BeginText(l, c.line, text.c_str());
    EXPECT_EQ(l->PenX, c.pen_x);
    EXPECT_EQ(l->PenY, c.pen_y);
    EXPECT_EQ(l->Line, c.line_after);
    EXPECT_EQ(l->CharCount, c.count);
    // The line start stays at the layout's left edge even where alignment has moved the pen.
    EXPECT_EQ(l->LineStartX, 50);
    EXPECT_EQ(l->Column, 0);
    EXPECT_EQ(l->TextColor, 15);
    EXPECT_EQ(l->Text, text.c_str());  // held, not copied
  }
}

TEST(TextFlow, WindowImageOffsetsTheOriginUnlessAWindowIsComposed) {
  TextFixture f(800, 600);
  TDIBUnit window;
  tagTXTLAYOUT* l = f.box->NewTextLayout();
  l->Font->Height = -24;
  l->X = 12, l->Y = 26, l->Rows = 4, l->Columns = 25, l->CharSpacing = 1, l->LineSpacing = 4;
  l->WindowImage = &window, l->ImageX = 0, l->ImageY = 450;
  f.box->UpdateLayoutRect(l);
  f.box->BeginText(l, 1, "");
  EXPECT_EQ(l->PenX, 12);
  EXPECT_EQ(l->PenY, 476 + 28);
  // Columns and lines by the font's metrics (width 8 + 1, height 10 + 4 here).
  EXPECT_EQ(f.box->ColumnX(l, 3), 12 + 3 * 9);
  EXPECT_EQ(f.box->LineY(l, 2), 476 + 2 * 14);

  // The pen steps by the font size, 24 + 4 = 28 a line, while LineY steps by 14 here, so the two
  // grids must not be mixed.
  f.box->NewLine(l);
  EXPECT_EQ(l->Line, 2);
  EXPECT_EQ(l->PenX, 12);
  EXPECT_EQ(l->PenY, 476 + 2 * 28);

  l->ComposedWindow = std::make_unique<TDIBUnit>();
  f.box->BeginText(l, 0, "");
  EXPECT_EQ(l->PenY, 26);
  EXPECT_EQ(f.box->LineY(l, 0), 476);  // the metrics' grid still counts the image
}

TEST(TextFlow, DrawingsOpenOnlyWithThePenOnTheTarget) {
  TextFixture f;
  tagTXTLAYOUT* l = f.Layout();
  platform::Surface* dc = f.box->Screen->DC;
  TFont before;
  before.Name = "selected before";
  // A recognisable font, to show that closing a drawing restores what was selected before it.
  dc->SelectObject(before.Handle());

  f.box->BeginText(l, 0, "");
  EXPECT_TRUE(f.box->BeginLayoutDraw(nullptr, l, 2, 3));
  EXPECT_EQ(l->PenX, 6);
  EXPECT_EQ(l->PenY, 7);
  EXPECT_EQ(l->Target, f.box->Screen);
  EXPECT_EQ(dc->font, l->Font->Handle());
  ASSERT_TRUE(l->SavedFont.has_value());
  f.box->EndLayoutDraw(l);
  EXPECT_FALSE(l->SavedFont.has_value());
  EXPECT_EQ(dc->font, before.Handle());
  f.box->EndLayoutDraw(l);  // a second close does nothing
  EXPECT_EQ(dc->font, before.Handle());
  f.box->EndLayoutDraw(nullptr);

  // Off the target: false, and the pen stays moved.
  EXPECT_FALSE(f.box->BeginLayoutDraw(nullptr, l, 100, 0));
  EXPECT_EQ(l->PenX, 106);
  EXPECT_FALSE(l->SavedFont.has_value());
  EXPECT_EQ(dc->font, before.Handle());

  // Into another unit; with outlines off the surface takes the layout's spacing.
  TDIBUnit* layer = f.box->NewLayer(8, 8, "small");
  f.box->BeginText(l, 0, "");
  EXPECT_FALSE(f.box->BeginLayoutDraw(layer, l, 4, 0));  // (8, 4) is just outside 8 × 8
  // Reset the pen first: the refused opening left it at (8, 4), and adding 3 to that would miss
  // the layer again. From (4, 4) it lands on (7, 7), the last pixel inside.
  f.box->BeginText(l, 0, "");
  f.box->GlyphOutlines = false;
  EXPECT_TRUE(f.box->BeginLayoutDraw(layer, l, 3, 3));
  EXPECT_EQ(l->Target, layer);
  EXPECT_EQ(dc->char_extra, 1);
  f.box->EndLayoutDraw(l);

  TDIBBox no_screen;
  // A null target means the box's own screen, and this box has none, so the opening is refused.
  EXPECT_FALSE(no_screen.BeginLayoutDraw(nullptr, l, 0, 0));
}
