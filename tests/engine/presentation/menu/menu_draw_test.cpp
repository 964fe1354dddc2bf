#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/presentation/menu/menu_man.h"
#include "tests/engine/presentation/menu/menu_fixture.h"

using menu_test::LoadedMenu;
using menu_test::Lines;
using menu_test::picture;
using menu_test::SetFile;
using menu_test::SmallScreen;
using tools::MbfWriter;

namespace {

// Transparent, half and opaque pixels mixed, so that every blend shows.
uint8_t mixed(int x, int y) { return (x + y) % 3 == 0 ? 0 : x % 2 ? 255 : 128; }

std::vector<uint8_t> mixed_picture(int w, int h, int x, int y, uint8_t tag) {
  return picture(w, h, x, y, tag, 32, mixed);
}

// Pixels whose colour bytes differ.
int differing(const TDIBUnit* a, const TDIBUnit* b) {
  int n = 0;
  for (int y = 0; y < a->Height; ++y)
    for (int x = 0; x < a->Width; ++x) {
      const uint8_t* p = TDIBBox::PixelAddress(a, x, y);
      const uint8_t* q = TDIBBox::PixelAddress(b, x, y);
      n += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
    }
  return n;
}

uint8_t blue(const TDIBUnit* u, int x, int y) { return TDIBBox::PixelAddress(u, x, y)[0]; }

// A base with a part, and three items: A focused (with an extra image below it), B checked
// without an F image, C disabled.
MbfWriter bar(bool base_first = true) {
  MbfWriter w;
  if (base_first) w.Base(picture(64, 48, 0, 0, 1, 24));
  w.Add("P_LOGO", mixed_picture(8, 6, 2, 30, 40));
  w.Add("N_A", mixed_picture(10, 8, 0, 0, 10)).Add("F_A", mixed_picture(10, 8, 0, 0, 11));
  w.Add("O_A", mixed_picture(6, 4, 0, 10, 12));
  w.Add("N_B", mixed_picture(10, 8, 12, 0, 20)).Add("S_B", mixed_picture(10, 8, 12, 0, 21));
  w.Add("N_C", mixed_picture(10, 8, 24, 0, 30)).Add("D_C", mixed_picture(10, 8, 24, 0, 31));
  return w;
}

}  // namespace

TEST(MenuDraw, PartInTheBaseAndTheFourLooks) {
  for (bool highlight : {true, false}) {
    SCOPED_TRACE(highlight ? "highlighting the focus" : "not highlighting");
    LoadedMenu m(bar());
    TMenuMan& menu = m.menu;
    SmallScreen& screen = m.screen;
    menu.HighlightFocus = highlight;
    menu.SetItemChecked(1, true);
    menu.SetItemEnabled(2, false);
    menu.DrawPart("LOGO");
    menu.DrawPart("NONE");
    ASSERT_TRUE(menu.FocusAt(1, 1));
    menu.Paint();
    menu.Paint();  // the part stays in the base

    // The reference, drawn from the same units by the blits.
    auto set = m.file.Reference();
    SmallScreen ref;
    ref.box.Draw(set->Base.get(), set->FindUnit("P_LOGO"), 2, 30);
    ref.box.Draw(nullptr, set->Base.get(), 0, 0);
    ref.box.Draw(nullptr, set->FindUnit(highlight ? "F_A" : "N_A"), 0, 0);
    ref.box.Draw(nullptr, set->FindUnit("S_B"), 12, 0);
    ref.box.Draw(nullptr, set->FindUnit("D_C"), 24, 0);
    ref.box.Draw(nullptr, set->FindUnit("O_A"), 0, 10);
    EXPECT_EQ(differing(screen.box.Screen, ref.box.Screen), 0);
    EXPECT_EQ(blue(screen.box.Screen, 1, 0), highlight ? 11 : 10);
    EXPECT_EQ(blue(screen.box.Screen, 13, 0), 21);
    EXPECT_EQ(blue(screen.box.Screen, 25, 0), 31);
    EXPECT_EQ(blue(screen.box.Screen, 1, 10), 12);
    EXPECT_EQ(blue(screen.box.Screen, 3, 30), 40);
    EXPECT_EQ(blue(screen.box.Screen, 3, 40), 1);

    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(menu.Items[size_t(i)]->Focused, i == 0);
      EXPECT_FALSE(menu.GetItemDirty(i));
    }
    EXPECT_EQ(menu.Items[2]->LastX, 24);
    Lines draws = highlight ? Lines{"draw", "sound 1", "focus 0", "draw", "draw"} : Lines{"sound 1", "focus 0", "draw", "draw"};
    EXPECT_EQ(m.log.Take(), draws);
  }
}

TEST(MenuDraw, BackdropUnderItemsAndExtraImage) {
  // The in-game bar sits over a changing picture: without a base its items are composed over
  // the backdrop, so painting again does not pile up translucent pixels. With a base, only
  // the base and the extra image are composed over the backdrop.
  for (bool base : {false, true}) {
    SCOPED_TRACE(base ? "with a base" : "without a base");
    MbfWriter w = bar(false);
    if (base) w.Base(mixed_picture(64, 48, 0, 0, 1));
    SetFile file(w);
    TDIBUnit back;
    back.Create(64, 48, 24);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        uint8_t* p = TDIBBox::PixelAddress(&back, x, y);
        p[0] = 2, p[1] = uint8_t(3 * x), p[2] = uint8_t(5 * y);
      }
    SmallScreen screen;
    screen.box.Fill(nullptr, 90, 80, 70);
    TMenuMan menu(&screen.box);
    file.LoadInto(menu);
    menu.BackUnit = &back;
    ASSERT_TRUE(menu.FocusAt(1, 1));
    for (int i = 0; i < 3; ++i) menu.Paint();

    auto set = file.Reference();
    SmallScreen ref;
    ref.box.Fill(nullptr, 90, 80, 70);
    auto item = [&](const char* name, int x, int y) {
      if (base) ref.box.Draw(nullptr, set->FindUnit(name), x, y);
      else ref.box.DrawOver(nullptr, &back, set->FindUnit(name), x, y);
    };
    if (base) ref.box.DrawOver(nullptr, &back, set->Base.get(), 0, 0);
    item("F_A", 0, 0);
    item("N_B", 12, 0);
    item("N_C", 24, 0);
    ref.box.DrawOver(nullptr, &back, set->FindUnit("O_A"), 0, 10);
    EXPECT_EQ(differing(screen.box.Screen, ref.box.Screen), 0);
    // Where item and base are transparent the backdrop shows, not the screen.
    EXPECT_EQ(blue(screen.box.Screen, 0, 0), 2);
    EXPECT_EQ(blue(screen.box.Screen, 41, 41), base ? 1 : 70) << "the base over the backdrop";
  }
}

TEST(MenuDraw, KnobLeavesItsOldPlaceToTheBase) {
  // A vertical knob 8 pixels square on a track from y = 0 to y = 30 at x = 20.
  MbfWriter w;
  w.Base(picture(64, 48, 0, 0, 1, 24));
  w.Add("SV_K", mixed_picture(8, 8, 20, 0, 50)).Add("NV_K", mixed_picture(8, 8, 20, 30, 60));
  for (bool backdrop : {false, true}) {
    // With a backdrop, a base without alpha is not composed over it, so only the knob's own
    // restore clears its old place.
    SCOPED_TRACE(backdrop ? "with a backdrop" : "without");
    SetFile file(w);
    TDIBUnit back;
    back.Create(64, 48, 24);
    SmallScreen screen;
    TMenuMan menu(&screen.box);
    file.LoadInto(menu);
    if (backdrop) menu.BackUnit = &back;
    menu.SetItemMax(0, 10);
    menu.Paint();
    EXPECT_EQ(menu.Items[0]->LastY, 0);
    menu.SetItemValue(0, 10);
    EXPECT_TRUE(menu.GetItemDirty(0));
    menu.Paint();
    EXPECT_EQ(menu.Items[0]->LastY, 30);
    EXPECT_FALSE(menu.GetItemDirty(0));

    auto set = file.Reference();
    TDIBUnit* knob = set->FindUnit("NV_K");
    SmallScreen ref;
    if (backdrop) {
      // A new item counts as drawn at (0, 0).
      ref.box.CopyMasked(nullptr, set->Base.get(), knob, 0, 0);
      ref.box.CopyMasked(nullptr, set->Base.get(), knob, 20, 0);
    } else {
      ref.box.Draw(nullptr, set->Base.get(), 0, 0);
    }
    ref.box.Draw(nullptr, knob, 20, 30);
    EXPECT_EQ(differing(screen.box.Screen, ref.box.Screen), 0);
    EXPECT_EQ(blue(screen.box.Screen, 21, 0), 1);  // restored from the base
    EXPECT_EQ(blue(screen.box.Screen, 20, 0), backdrop ? 0 : 1);  // under a transparent pixel
    EXPECT_EQ(blue(screen.box.Screen, 21, 30), 60);
  }
}

TEST(MenuDraw, OnlyAShownMenuPaintsButTheBaseAlwaysDraws) {
  LoadedMenu m(bar());
  TMenuMan& menu = m.menu;
  SmallScreen& screen = m.screen;
  for (int hide = 0; hide < 2; ++hide) {
    SCOPED_TRACE(hide ? "hidden" : "disabled");
    menu.SetEnabled(hide == 1);
    menu.SetVisible(hide == 0);
    screen.box.Fill(nullptr, 9, 9, 9);
    menu.Paint();
    EXPECT_EQ(blue(screen.box.Screen, 40, 40), 9);
    EXPECT_EQ(m.log.Take(), Lines{});
    menu.DrawBase();
    EXPECT_EQ(blue(screen.box.Screen, 40, 40), 1);
    EXPECT_EQ(blue(screen.box.Screen, 1, 0), 1) << "the base only";
  }

  // Parts go into the base only; without one, nothing is drawn anywhere.
  TMenuMan bare(&screen.box);
  m.file.LoadInto(bare);
  bare.SetBase(nullptr);
  screen.box.Fill(nullptr, 9, 9, 9);
  bare.DrawPart("LOGO");
  bare.DrawBase();
  EXPECT_EQ(blue(screen.box.Screen, 3, 30), 9);
  EXPECT_EQ(blue(bare.GetPartUnit(0), 1, 0), 40);
}
