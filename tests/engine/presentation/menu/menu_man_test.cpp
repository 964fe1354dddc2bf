/*
 * Checks how a menu is built from a set of named pictures, and what survives when it is loaded
 * again, cleared or deleted. A test writes a picture set with MbfWriter, loads it into a TMenuMan
 * bound to a small screen, and reads back items, parts and base. Items and parts point at pictures
 * of the loaded set, so results are compared as pointers or by the width and colour given to each
 * picture. Where hooks matter, a HookLog records their calls as lines, and taking the lines
 * empties it for the next step.
 */
#include "engine/presentation/menu/menu_man.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/engine/presentation/menu/menu_fixture.h"

using menu_test::HookLog;
using menu_test::Lines;
using menu_test::picture;
using menu_test::SetFile;
using menu_test::SmallScreen;
using tools::MbfWriter;

namespace {

// A set of small pictures named as given, unit k being 1 + k pixels wide.
MbfWriter named(const std::vector<std::string>& names, bool base = false) {
  // Width and colour both follow k, so a test can tell from a picture which name it came from. The
  // base is kept apart from the named units.
  MbfWriter w;
  if (base) w.Base(picture(8, 8, 0, 0, 200, 24));
  for (size_t k = 0; k < names.size(); ++k) w.Add(names[k], picture(int(k) + 1, 2, 0, 0, uint8_t(k)));
  return w;
}

}  // namespace

// A unit's name is a type letter, an optional V or H, one separator character and the item's name.
// Units that share a name fill the slots of one item, and their letters add up in Flags: S 0x01, D
// 0x02, N 0x04, F 0x08, O 0x10, V 0x20, H 0x40. So ON_THREE is O, separator N, name _THREE, while
// in the part PVMARK the V is just the separator.
TEST(MenuLoad, UnitNamesSortIntoItemsSlidersAndParts) {
  constexpr int no = -1;
  struct ItemWant {
    std::string name;
    // These are the slots after S and F have stood in for each other. With N_RETURN and F_RETURN
    // both s and f are 1, yet Flags has no S bit, since it records the units really present.
    int s, d, n, f, o;  // unit indexes
    uint32_t flags;
  };
  struct PartWant {
    std::string name;
    int unit;
  };
  struct Case {
    const char* what;
    std::vector<std::string> units;
    std::vector<ItemWant> items;
    std::vector<PartWant> parts;
  } cases[] = {
      {"N and F make one item; S falls back to F", {"N_RETURN", "F_RETURN"}, {{"RETURN", 1, no, 0, 1, no, 0x0C}}, {}},
      {"F falls back to S", {"S_BACK", "D_BACK"}, {{"BACK", 0, 1, no, 0, no, 0x03}}, {}},
      {"the later S wins and makes a vertical slider", {"S_BAR", "SV_BAR"}, {{"BAR", 1, no, no, 1, no, 0x21}}, {}},
      {"slider bits add up over the item's units",
       {"NH_VOL", "FV_VOL", "O_VOL"},
       {{"VOL", 1, no, 0, 1, 2, 0x04 | 0x08 | 0x10 | 0x20 | 0x40}},
       {}},
      {"names that make nothing", {"s_return", "X_RETURN", "S_", "P_", "N", "base"}, {}, {}},
      {"SV_ is an item without a name", {"SV_"}, {{"", 0, no, no, 0, no, 0x21}}, {}},
      {"any separator", {"N-GO", "F_GO", "NxGO"}, {{"GO", 1, no, 2, 1, no, 0x0C}}, {}},
      {"names compare exactly", {"N_Ok", "N_OK"}, {{"Ok", no, no, 0, no, no, 0x04}, {"OK", no, no, 1, no, no, 0x04}}, {}},
      {"parts are never merged",
       {"P_LOGO", "N_A", "PXLOGO", "P_LOGO", "PVMARK"},
       {{"A", no, no, 1, no, no, 0x04}},
       {{"LOGO", 0}, {"LOGO", 2}, {"LOGO", 3}, {"MARK", 4}}},
      {"items in creation order",
       {"F_TWO", "N_ONE", "N_TWO", "ON_THREE"},
       {{"TWO", 0, no, 2, 0, no, 0x0C}, {"ONE", no, no, 1, no, no, 0x04}, {"_THREE", no, no, no, no, 3, 0x10}},
       {}},
  };
  SmallScreen screen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetFile file(named(c.units));
    TMenuMan menu(&screen.box);
    file.LoadInto(menu);
    ASSERT_EQ(menu.GetItemCount(), int32_t(c.items.size()));
    auto unit = [&](int k) { return k == no ? nullptr : menu.GetUnit(k); };
    for (size_t i = 0; i < c.items.size(); ++i) {
      SCOPED_TRACE(i);
      const ItemWant& want = c.items[i];
      const tagMENUITEM& item = *menu.Items[i];
      EXPECT_EQ(item.Name, want.name);
      EXPECT_EQ(item.Index, int32_t(i));
      EXPECT_EQ(item.ImageS, unit(want.s));
      EXPECT_EQ(item.ImageD, unit(want.d));
      EXPECT_EQ(item.ImageN, unit(want.n));
      EXPECT_EQ(item.ImageF, unit(want.f));
      EXPECT_EQ(item.ImageO, unit(want.o));
      EXPECT_EQ(item.Flags, want.flags);
      EXPECT_TRUE(item.Visible && item.Enabled);
      EXPECT_FALSE(item.Focused || item.Checked || item.Toggle || item.Dirty);
      EXPECT_EQ(menu.FindItem(want.name), int32_t(i)) << "first of the name";
    }
    // Two parts may share a name, as LOGO does, so they are told apart by index and by the unit
    // behind each.
    ASSERT_EQ(menu.Parts.size(), c.parts.size());
    for (size_t i = 0; i < c.parts.size(); ++i) {
      EXPECT_EQ(menu.Parts[i]->Name, c.parts[i].name);
      EXPECT_EQ(menu.Parts[i]->Index, int32_t(i));
      EXPECT_EQ(menu.GetPartUnit(int32_t(i)), menu.GetUnit(c.parts[i].unit));
    }
  }
}

TEST(MenuLoad, LoadedMenuIsLiveAndBaseComesFromTheSet) {
  SmallScreen screen;
  TMenuMan menu(&screen.box);
  // Inert until loaded.
  EXPECT_FALSE(menu.Enabled || menu.Visible || menu.Locked || menu.CancelOnRightClick);
  EXPECT_TRUE(menu.HighlightFocus && menu.ClickSound);
  EXPECT_EQ(menu.FocusIndex, -1);
  EXPECT_EQ(menu.GetUnit(0), nullptr);
  EXPECT_FALSE(menu.FocusAt(0, 0));

  // The same menu takes both sets, the one with a base first, so the second pass also shows that
  // an earlier base does not outlive a load without one.
  for (bool base : {true, false}) {
    SCOPED_TRACE(base ? "with a base" : "without a base");
    SetFile file(named({"N_A", "P_X"}, base));
    file.LoadInto(menu);
    EXPECT_TRUE(menu.Enabled && menu.Visible);
    EXPECT_FALSE(menu.Locked);
    EXPECT_EQ(menu.Path, file.path);
    EXPECT_EQ(menu.GetBase(), menu.ImageSet->Base.get());
    EXPECT_EQ(menu.GetBase() != nullptr, base);
    EXPECT_EQ(menu.GetItemCount(), 1);
  }
}

TEST(MenuLoad, LazySizedSetIsLoadedWhole) {
  // Big enough by its size field for lazy loading, and with more units than its four slots:
  // a lazy set would delete units as later ones are fetched.
  MbfWriter w;
  w.Base(picture(64, 48, 0, 0, 1, 24));
  const char* names[] = {"A", "B", "C", "D", "E", "F"};
  for (int i = 0; i < 6; ++i) {
    w.Add(std::string("N_") + names[i], picture(4, 4, 8 * i, 0, uint8_t(10 + i)));
    w.Add(std::string("F_") + names[i], picture(4, 4, 8 * i, 0, uint8_t(20 + i)));
  }
  w.Add("P_LOGO", picture(4, 4, 0, 40, 99));
  w.SizeField(0x480000);
  SetFile file(w);
  SmallScreen screen;
  TMenuMan menu(&screen.box);
  file.LoadInto(menu);
  ASSERT_FALSE(menu.ImageSet->Lazy);
  ASSERT_EQ(menu.GetItemCount(), 6);
  for (int k = 0; k < menu.ImageSet->GetCount(); ++k) menu.GetUnit(k);  // would evict in lazy mode

  // Item 2 gets the focus directly, so Paint must show its F picture there: the first bytes along
  // the row are 10, 11, 22, 13, 14 and 15.
  menu.FocusIndex = 2;
  menu.DrawPart("LOGO");
  menu.Paint();
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const tagMENUITEM& item = *menu.Items[size_t(i)];
    ASSERT_NE(item.ImageN, nullptr);
    EXPECT_EQ(item.ImageN->Width, 4);
    EXPECT_EQ(item.ImageF->Name, std::string("F_") + names[i]);
    EXPECT_EQ(TDIBBox::PixelAddress(screen.box.Screen, 8 * i, 0)[0], i == 2 ? 20 + i : 10 + i);
  }
  EXPECT_EQ(menu.GetPartUnit(0)->Width, 4);
  EXPECT_EQ(TDIBBox::PixelAddress(screen.box.Screen, 0, 40)[0], 99);
}

TEST(MenuLoad, SomethingElseThanASetGivesAnEmptyLiveMenu) {
  testing_support::TempDir dir;
  std::string path = dir.File("not.mbf");
  // The file exists and can be opened, so what fails is the content alone.
  std::vector<uint8_t> bytes(64, 'x');
  ASSERT_TRUE(platform::write_whole_file(path, bytes.data(), bytes.size()));
  SmallScreen screen;
  TMenuMan menu(&screen.box);
  HookLog log;
  log.Record(menu);
  int handle = platform::file_open_read(path);
  menu.Load(path, handle);
  EXPECT_EQ(menu.GetItemCount(), 0);
  EXPECT_TRUE(menu.Parts.empty());
  EXPECT_EQ(menu.GetBase(), nullptr);
  EXPECT_TRUE(menu.Enabled && menu.Visible);
  menu.Paint();
  EXPECT_EQ(log.Take(), Lines{"draw"});
  EXPECT_FALSE(menu.FocusAt(1, 1));
  // A left press is still handled in an empty menu, although FocusAt finds nothing: it selects 100
  // under the name "all".
  EXPECT_TRUE(menu.MouseDown(nullptr, platform::kMouseLeft, 0, 1, 1));
  EXPECT_EQ(log.Take(), Lines{"select 100"});
  EXPECT_EQ(menu.ResultName, "all");
}

TEST(MenuLoad, SecondLoadKeepsHooksAndFlagsAndResetsTheRest) {
  SetFile first(named({"N_A", "N_B"}));
  SetFile second(named({"N_C"}, true));
  SmallScreen screen;
  TMenuMan menu(&screen.box);
  first.LoadInto(menu);
  HookLog log;
  log.Record(menu);
  TDIBUnit back;
  back.Create(64, 48, 24);
  menu.BackUnit = &back;
  menu.SaveUnder = std::make_unique<TDIBUnit>();
  TDIBUnit* save_under = menu.SaveUnder.get();
  menu.CancelOnRightClick = true;
  menu.HighlightFocus = false;
  menu.ClickSound = false;
  // Focus, both flags and the lock are moved off their freshly loaded values here; otherwise the
  // checks after the second load would pass without any reset.
  ASSERT_TRUE(menu.FocusAt(0, 0));
  menu.SetEnabled(false);
  menu.SetVisible(false);
  menu.Locked = true;
  log.Take();

  second.LoadInto(menu);
  EXPECT_EQ(menu.FocusIndex, -1);
  EXPECT_TRUE(menu.Enabled && menu.Visible);
  EXPECT_FALSE(menu.Locked);
  EXPECT_EQ(menu.BackUnit, &back);
  EXPECT_EQ(menu.SaveUnder.get(), save_under);
  EXPECT_TRUE(menu.CancelOnRightClick);
  EXPECT_FALSE(menu.HighlightFocus || menu.ClickSound);
  EXPECT_EQ(menu.GetItemCount(), 1);
  EXPECT_EQ(menu.GetItemName(0), "C");
  EXPECT_EQ(menu.GetBase(), menu.ImageSet->Base.get());
  // The hooks were attached before the second load and still run. The press cancels, which gives
  // sound 3 even with ClickSound off and then selects 99.
  EXPECT_TRUE(menu.MouseDown(nullptr, platform::kMouseRight, 0, 0, 0));
  EXPECT_EQ(log.Take(), (Lines{"sound 3", "select 99"}));
}

TEST(MenuModel, AccessorsChangeStateAndReportDirt) {
  SetFile file(named({"N_A", "N_B"}));
  SmallScreen screen;
  TMenuMan menu(&screen.box);
  file.LoadInto(menu);
  // Dirty is cleared through this reference between steps, so that a check sees the effect of the
  // latest setter alone.
  tagMENUITEM& a = *menu.Items[0];

  menu.SetItemChecked(0, false);  // unchanged: stays clean
  EXPECT_FALSE(menu.GetItemDirty(0));
  menu.SetItemChecked(0, true);
  EXPECT_TRUE(menu.GetItemChecked(0) && menu.GetItemDirty(0));
  a.Dirty = false;
  menu.SetItemToggle(0, true);  // clears Checked without dirt
  EXPECT_TRUE(a.Toggle);
  EXPECT_FALSE(menu.GetItemChecked(0) || menu.GetItemDirty(0));
  menu.SetItemEnabled(0, false);
  EXPECT_FALSE(a.Enabled);
  EXPECT_TRUE(a.Dirty);
  a.Dirty = false;
  menu.SetItemVisible(0, false);
  EXPECT_FALSE(a.Visible);
  EXPECT_TRUE(a.Dirty);

  // Min and Max keep each other in order; Value is clamped to them.
  menu.SetItemMax(1, 20);
  // With Max at 20, the value 50 becomes 20 and a Min of 30 is cut to 20. Once Min is 10, a Max of
  // 5 is raised to 10, but Value stays 20 until it is set again: -4 then becomes 10.
  menu.SetItemValue(1, 50);
  EXPECT_EQ(menu.GetItemValue(1), 20);
  menu.SetItemMin(1, 30);
  EXPECT_EQ(menu.Items[1]->Min, 20);
  menu.SetItemMin(1, 10);
  menu.SetItemMax(1, 5);
  EXPECT_EQ(menu.GetItemMax(1), 10);
  EXPECT_EQ(menu.GetItemValue(1), 20) << "not re-clamped";
  menu.SetItemValue(1, -4);
  EXPECT_EQ(menu.GetItemValue(1), 10);

  // Bad indices: setters do nothing, getters are neutral.
  for (int32_t bad : {-1, 2}) {
    SCOPED_TRACE(bad);
    menu.SetItemChecked(bad, true);
    menu.SetItemEnabled(bad, false);
    menu.SetItemToggle(bad, true);
    menu.SetItemMax(bad, 9);
    menu.SetItemValue(bad, 9);
    EXPECT_FALSE(menu.GetItemChecked(bad) || menu.GetItemDirty(bad));
    EXPECT_EQ(menu.GetItemName(bad), "");
    EXPECT_EQ(menu.GetItemMax(bad), 0);
    EXPECT_EQ(menu.GetItemValue(bad), 0);
    EXPECT_EQ(menu.GetPartUnit(bad), nullptr);
  }
  EXPECT_EQ(menu.GetUnit(2), nullptr);
  EXPECT_EQ(menu.GetUnit(-1), nullptr);
  // The item is called A, and the lookup is case-sensitive.
  EXPECT_EQ(menu.FindItem("a"), -1);
}

TEST(MenuModel, OnFreeSeesTheWholeMenu) {
  SetFile file(named({"N_A", "P_X"}, true));
  SmallScreen screen;
  // The menu is on the heap so that the test picks the moment of its destruction. OnFree has to
  // run before the destructor lets go of the items, the set and SaveUnder.
  auto* menu = new TMenuMan(&screen.box);
  file.LoadInto(*menu);
  menu->SaveUnder = std::make_unique<TDIBUnit>();
  menu->SaveUnder->Create(4, 4, 24);
  int calls = 0;
  menu->OnFree = [&calls, menu](TMenuMan* m) {
    ++calls;
    EXPECT_EQ(m, menu);
    // Everything is still there to read.
    EXPECT_EQ(m->Items[0]->ImageN->Width, 1);
    EXPECT_EQ(m->GetPartUnit(0)->Width, 2);
    EXPECT_EQ(m->GetBase()->Width, 8);
    EXPECT_EQ(m->SaveUnder->Width, 4);
  };
  delete menu;
  EXPECT_EQ(calls, 1);
}

TEST(MenuModel, ClearLetsGoOfTheSetsBaseButNotTheOwners) {
  SetFile file(named({"N_A"}, true));
  SmallScreen screen;
  TMenuMan menu(&screen.box);
  file.LoadInto(menu);
  ASSERT_NE(menu.GetBase(), nullptr);
  menu.Clear();
  EXPECT_EQ(menu.GetBase(), nullptr);  // it went with the set
  EXPECT_EQ(menu.ImageSet, nullptr);
  EXPECT_EQ(menu.GetItemCount(), 0);
  menu.DrawBase();
  menu.Paint();

  TDIBUnit own;
  own.Create(8, 8, 24);
  file.LoadInto(menu);
  // A load puts the set's base in place, so the test's own one must be set afterwards. Clear drops
  // a base that belongs to the set and leaves one that the caller owns.
  menu.SetBase(&own);
  menu.Clear();
  EXPECT_EQ(menu.GetBase(), &own);
}
