/*
 * Drives a TMenuMan with pointer positions and button presses and checks what it returns, which
 * item holds the focus, which name it reports and which hooks fire in what order. FocusAt decides
 * the focused item and MouseDown then acts on that focus, not on its own coordinates, so a test
 * focuses first and presses afterwards. A press on a slider knob starts a drag that MouseMove
 * continues and MouseUp ends. The hook log is shared by all calls on one menu and Take empties it,
 * so an expected list covers only what fired since the previous Take.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/presentation/menu/menu_man.h"
#include "tests/engine/presentation/menu/menu_fixture.h"

using menu_test::Lines;
using menu_test::picture;
using menu_test::SetFile;
using menu_test::SmallScreen;
using platform::kMouseLeft;
using platform::kMouseMiddle;
using platform::kMouseRight;
using tools::MbfWriter;

namespace {

// Items of 10 x 10 pixels: A at (0, 10) and B right beside it at (10, 10), C at (30, 10)
// with a checked image, D at (40, 30) with only a focused image, E at (50, 0) with only a
// disabled one.
MbfWriter buttons() {
  // Tests address items by index, which follows the order in which an item's name first appears
  // here: A is 0, B 1, C 2, D 3. Images of one item share its index, so adding another image of A
  // is harmless, while a new item put in front renumbers the rest.
  MbfWriter w;
  w.Add("N_A", picture(10, 10, 0, 10, 1)).Add("F_A", picture(10, 10, 0, 10, 2));
  w.Add("N_B", picture(10, 10, 10, 10, 3)).Add("F_B", picture(10, 10, 10, 10, 4));
  w.Add("N_C", picture(10, 10, 30, 10, 5)).Add("F_C", picture(10, 10, 30, 10, 6));
  w.Add("S_C", picture(10, 10, 30, 10, 7));
  w.Add("F_D", picture(10, 10, 40, 30, 8));
  w.Add("D_E", picture(10, 10, 50, 0, 9));
  return w;
}

// The defaults let most tests write a bare Menu m; the slider test passes a larger screen because
// its track reaches down to y = 300.
struct Menu : menu_test::LoadedMenu {
  explicit Menu(const MbfWriter& w = buttons(), int width = 64, int height = 48) : LoadedMenu(w, width, height) {}
};

}  // namespace

// A 10 x 10 picture at (0, 10) covers x 0 to 9 and y 10 to 19. So (9, 19) is still A, (10, 19) is
// already B and (5, 20) hits nothing.
TEST(MenuInput, FocusFollowsThePointer) {
  struct Step {
    int x, y;
    bool changed;
    int focus;
    std::string result;
    Lines hooks;
  };
  // The steps of a case run on one menu, so each starts from the focus the step before it left. A
  // null setup means the menu is used as loaded.
  struct Case {
    const char* what;
    std::function<void(TMenuMan&)> setup;
    std::vector<Step> steps;
  } cases[] = {
      {"from A straight onto B, then off",
       nullptr,
       {{5, 15, true, 0, "A", {"draw", "sound 1", "focus 0"}},
        {6, 16, false, 0, "", {}},  // no change, yet the name is emptied
        {15, 15, true, 1, "B", {"draw", "sound 1", "focus 1"}},
        {50, 40, true, -1, "", {"draw", "sound 2", "unfocus -1"}},
        {51, 40, false, -1, "", {}}}},
      {"the edges of a picture",
       nullptr,
       {{0, 10, true, 0, "A", {"draw", "sound 1", "focus 0"}},
        {9, 19, false, 0, "", {}},
        {10, 19, true, 1, "B", {"draw", "sound 1", "focus 1"}},
        {20, 19, true, -1, "", {"draw", "sound 2", "unfocus -1"}},
        {5, 20, false, -1, "", {}}}},
      {"a checked item is entered and left silently",
       [](TMenuMan& m) { m.SetItemChecked(2, true); },
       {{35, 15, true, 2, "C", {"draw"}},
        {50, 40, true, -1, "", {"draw"}},
        {35, 15, true, 2, "C", {"draw"}},
        {15, 15, true, 1, "B", {"draw", "sound 1", "focus 1"}}}},
      {"without highlighting nothing is repainted",
       [](TMenuMan& m) { m.HighlightFocus = false; },
       {{5, 15, true, 0, "A", {"sound 1", "focus 0"}}, {50, 40, true, -1, "", {"sound 2", "unfocus -1"}}}},
      {"an F image alone is hit, a D image alone is not",
       nullptr,
       {{45, 35, true, 3, "D", {"draw", "sound 1", "focus 3"}},
        {55, 5, true, -1, "", {"draw", "sound 2", "unfocus -1"}}}},
      {"disabled and invisible items are not hit",
       [](TMenuMan& m) {
         // Two different flags take A and B out of the hit test, while C, left alone, shows that
         // the search goes on past them.
         m.SetItemEnabled(0, false);
         m.SetItemVisible(1, false);
       },
       {{5, 15, false, -1, "", {}}, {15, 15, false, -1, "", {}}, {35, 15, true, 2, "C", {"draw", "sound 1", "focus 2"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Menu m;
    if (c.setup) c.setup(m.menu);
    for (const Step& s : c.steps) {
      SCOPED_TRACE(::testing::Message() << "at " << s.x << ", " << s.y);
      // The result tells whether the focus changed, not whether an item was hit: leaving B for
      // empty space gives true with focus -1, moving inside A gives false with focus 0.
      EXPECT_EQ(m.menu.FocusAt(s.x, s.y), s.changed);
      EXPECT_EQ(m.menu.FocusIndex, s.focus);
      EXPECT_EQ(m.menu.ResultName, s.result);
      EXPECT_EQ(m.menu.LastX, s.x);
      EXPECT_EQ(m.menu.LastY, s.y);
      // The order counts: the repaint comes before the sound, and the sound before the focus hook.
      // Going from A straight to B reports only the new focus, with no unfocus for A.
      EXPECT_EQ(m.log.Take(), s.hooks);
    }
    EXPECT_FALSE(m.log.wrong_sender);
  }
}

TEST(MenuInput, RefusingMenusChangeNothing) {
  struct Case {
    const char* what;
    std::function<void(TMenuMan&)> refuse;
  } cases[] = {
      {"locked", [](TMenuMan& m) { m.Locked = true; }},
      {"disabled", [](TMenuMan& m) { m.SetEnabled(false); }},
      {"hidden", [](TMenuMan& m) { m.SetVisible(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Menu m;
    m.menu.CancelOnRightClick = true;
    // A holds the focus before the refusal, so that a wrongly accepted call would show as a
    // changed focus, point or name.
    ASSERT_TRUE(m.menu.FocusAt(5, 15));
    m.log.Take();
    // The locked case writes the field itself, because SetLocked(true) would drop the focus to -1
    // and leave nothing to compare.
    c.refuse(m.menu);
    // On an accepting menu these calls would have an effect: B would take the focus, (50, 40)
    // would clear it, the left press would select A and the right press would cancel.
    EXPECT_FALSE(m.menu.FocusAt(15, 15));
    EXPECT_FALSE(m.menu.MouseMove(nullptr, 0, 50, 40));
    EXPECT_FALSE(m.menu.MouseDown(nullptr, kMouseLeft, 0, 5, 15));
    EXPECT_FALSE(m.menu.MouseDown(nullptr, kMouseRight, 0, 5, 15));
    EXPECT_EQ(m.menu.FocusIndex, 0);
    EXPECT_EQ(m.menu.LastX, 5);  // only accepted points are kept
    EXPECT_EQ(m.menu.LastY, 15);
    EXPECT_EQ(m.menu.ResultName, "A");
    m.menu.Paint();  // a disabled or hidden menu does not draw; a locked one does
    EXPECT_EQ(m.log.Take(), c.what == std::string("locked") ? Lines{"draw"} : Lines{});
  }
}

TEST(MenuInput, LockingDropsTheFocusUntilTheNextFocusTest) {
  Menu m;
  ASSERT_TRUE(m.menu.FocusAt(5, 15));
  m.log.Take();
  m.menu.SetLocked(true);
  EXPECT_EQ(m.menu.FocusIndex, -1);
  m.menu.SetLocked(false);
  EXPECT_FALSE(m.menu.Locked);
  EXPECT_FALSE(m.menu.MouseDown(nullptr, kMouseLeft, 0, 5, 15));  // no focus yet
  // Dropping the focus by locking is silent: neither a repaint nor an unfocus hook is logged,
  // unlike when the pointer leaves an item.
  EXPECT_EQ(m.log.Take(), Lines{});
  EXPECT_TRUE(m.menu.FocusAt(5, 15));
  EXPECT_TRUE(m.menu.MouseDown(nullptr, kMouseLeft, 0, 5, 15));
  EXPECT_EQ(m.log.Take(), (Lines{"draw", "sound 1", "focus 0", "sound 0", "select 0"}));
}

TEST(MenuInput, PressesSelectCancelOrPassThrough) {
  struct Case {
    const char* what;
    std::function<void(TMenuMan&)> setup;  // after A was focused
    int button;
    bool taken;
    Lines hooks;
    int focus;
    std::string result;
  } cases[] = {
      {"left on the focused item", nullptr, kMouseLeft, true, {"sound 0", "select 0"}, 0, "A"},
      {"without the click sound", [](TMenuMan& m) { m.ClickSound = false; }, kMouseLeft, true, {"select 0"}, 0, "A"},
      {"the press ignores where it is: an item disabled under the focus",
       [](TMenuMan& m) { m.SetItemEnabled(0, false); },
       kMouseLeft, true, {"sound 0", "select 0"}, 0, "A"},
      {"without OnSelect nothing changes",
       [](TMenuMan& m) {
         // A is made a toggle and the name is preset so that a partial selection would show. With
         // no OnSelect the press is still taken, but the click sound, the new name and the flip of
         // the checked state are all left out.
         m.OnSelect = nullptr;
         m.SetItemToggle(0, true);
         m.ResultName = "kept";
       },
       kMouseLeft, true, {}, 0, "kept"},
      {"no focused item", [](TMenuMan& m) { m.FocusAt(50, 40); }, kMouseLeft, false, {"draw", "sound 2", "unfocus -1"}, -1, ""},
      {"right cancels", [](TMenuMan& m) { m.CancelOnRightClick = true; }, kMouseRight, true, {"sound 3", "select 99"}, -1,
       "CANCEL"},
      {"right without cancelling", nullptr, kMouseRight, false, {}, 0, "A"},
      {"middle", [](TMenuMan& m) { m.CancelOnRightClick = true; }, kMouseMiddle, false, {}, 0, "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Menu m;
    ASSERT_TRUE(m.menu.FocusAt(5, 15));
    // Emptied before setup runs, so hooks fired by setup count. In the case without a focused
    // item, the expected lines come from setup's own FocusAt, and the press adds none.
    m.log.Take();
    if (c.setup) c.setup(m.menu);
    // (45, 45) lies outside all the pictures, D ending at y = 39, so a press that is taken here
    // can only have gone by the focus.
    EXPECT_EQ(m.menu.MouseDown(nullptr, c.button, 0, 45, 45), c.taken);
    EXPECT_EQ(m.log.Take(), c.hooks);
    EXPECT_EQ(m.menu.FocusIndex, c.focus);
    EXPECT_EQ(m.menu.ResultName, c.result);
    EXPECT_FALSE(m.menu.GetItemChecked(0));
    EXPECT_FALSE(m.log.wrong_sender);
  }
}

TEST(MenuInput, MenuWithoutItemsTakesAnyClick) {
  MbfWriter w;
  w.Base(picture(64, 48, 0, 0, 1, 24)).Add("P_LOGO", picture(4, 4, 0, 0, 2));
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelling" : "not cancelling");
    Menu m(w);
    m.menu.CancelOnRightClick = cancel;
    EXPECT_FALSE(m.menu.FocusAt(5, 5));  // units but no items: the focus test runs
    EXPECT_EQ(m.menu.MouseDown(nullptr, kMouseRight, 0, 5, 5), cancel);
    EXPECT_EQ(m.log.Take(), cancel ? (Lines{"sound 3", "select 99"}) : Lines{});
    // A cancel leaves the menu accepting input, so this press is taken in both rounds. It selects
    // 100 without the click sound that an item's selection makes.
    EXPECT_TRUE(m.menu.MouseDown(nullptr, kMouseLeft, 0, 5, 5));
    EXPECT_EQ(m.log.Take(), Lines{"select 100"});
    EXPECT_EQ(m.menu.ResultName, "all");
    EXPECT_EQ(m.menu.FocusIndex, -1);
  }
}

TEST(MenuInput, ToggleFlipsCheckedWithoutDirt) {
  Menu m;
  m.menu.SetItemToggle(0, true);
  ASSERT_TRUE(m.menu.FocusAt(5, 15));
  // One focus serves both presses: selecting an item does not drop it. The first press checks the
  // item and the second unchecks it.
  for (bool checked : {true, false}) {
    EXPECT_TRUE(m.menu.MouseDown(nullptr, kMouseLeft, 0, 5, 15));
    EXPECT_EQ(m.menu.GetItemChecked(0), checked);
    EXPECT_FALSE(m.menu.GetItemDirty(0));
  }
}

TEST(MenuInput, OnSelectMayDeleteTheMenu) {
  // The three ways MouseDown can reach OnSelect. On each of them the menu may be gone when the
  // handler returns, so MouseDown must not touch a member after that call.
  struct Case {
    const char* what;
    int button;
    bool focus_first;
    bool items;
    std::string selected;
  } cases[] = {
      {"a click on an item", kMouseLeft, true, true, "select 0"},
      {"a cancel", kMouseRight, false, true, "select 99"},
      {"a click on a menu without items", kMouseLeft, false, false, "select 100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MbfWriter w = buttons();
    // A set with only a part has units but no items, which leads a left press to the select-all
    // path.
    if (!c.items) w = MbfWriter().Add("P_X", picture(4, 4, 0, 0, 1));
    SetFile file(w);
    SmallScreen screen;
    auto* menu = new TMenuMan(&screen.box);
    file.LoadInto(*menu);
    menu->CancelOnRightClick = true;
    if (c.focus_first) {
      ASSERT_TRUE(menu->FocusAt(5, 15));
    }
    bool freed = false;
    menu->OnFree = [&freed](TMenuMan*) { freed = true; };
    std::string seen;
    // The handler deletes the menu that holds it and then still uses its own captures.
    const std::string after = "after the menu was deleted: ";
    // The string is captured by copy and so lives inside the function object. MouseDown has to
    // keep that object alive itself until the handler returns, since deleting the menu destroys
    // the hook member.
    menu->OnSelect = [&seen, &menu, after](void*, int32_t index) {
      delete menu;
      menu = nullptr;
      seen = after + "select " + std::to_string(index);
    };
    EXPECT_TRUE(menu->MouseDown(nullptr, c.button, 0, 5, 15));
    EXPECT_TRUE(freed);
    EXPECT_EQ(menu, nullptr);
    EXPECT_EQ(seen, after + c.selected);
  }
}

TEST(MenuSlider, KnobFollowsValueAndDrag) {
  // S at y = 100 and N at y = 300 make the track; the knob is 10 x 20.
  MbfWriter w;
  w.Add("SV_BAR", picture(10, 20, 50, 100, 1)).Add("NV_BAR", picture(10, 20, 50, 300, 2));
  Menu m(w, 800, 600);
  // A reference to the item itself, so later checks see its current state and DragItem can be
  // compared by address.
  tagMENUITEM& bar = *m.menu.Items[0];

  m.menu.SetItemMax(0, 10);
  EXPECT_EQ(bar.PixelMin, 100);
  EXPECT_EQ(bar.PixelMax, 300);
  // A track of 200 pixels over a value span of 10 gives 20 pixels per step.
  EXPECT_DOUBLE_EQ(bar.Scale, 20.0);
  EXPECT_EQ(m.log.Take(), Lines{});  // the knob stays at 0
  m.menu.SetItemValue(0, 3);
  // Knob is an offset from PixelMin, not a screen position: value 3 gives 3 x 20 = 60, which puts
  // the picture at y = 160.
  EXPECT_EQ(bar.Knob, 60);
  EXPECT_EQ(m.log.Take(), Lines{"change 0"});

  // The focus test finds the knob where it now is.
  EXPECT_TRUE(m.menu.FocusAt(55, 165));
  EXPECT_EQ(bar.LastY, 160);
  m.log.Take();
  EXPECT_TRUE(m.menu.MouseDown(nullptr, kMouseLeft, 0, 55, 165));
  EXPECT_EQ(m.menu.DragItem, &bar);
  // The distance from the knob's top to the pointer, 165 - 160. Later moves subtract it, so the
  // knob does not jump to the pointer.
  EXPECT_EQ(bar.GrabY, 5);
  EXPECT_EQ(m.log.Take(), Lines{}) << "a grab fires nothing";

  // The drag runs even while the menu refuses input.
  m.menu.SetLocked(true);
  EXPECT_TRUE(m.menu.MouseMove(nullptr, 0, 55, 215));  // p = 210
  // (210 - 100) / 20 is 5.5, which rounds up to 6. The knob then snaps to that value's place, 120,
  // instead of staying at 110.
  EXPECT_EQ(bar.Value, 6);
  EXPECT_EQ(bar.Knob, 120);
  EXPECT_TRUE(bar.Dirty);
  EXPECT_EQ(m.log.Take(), Lines{"change 0"});
  m.menu.SetLocked(false);

  // Pointer positions, with the grab offset of 5 still in force. 113 gives (108 - 100) / 20 = 0.4
  // and so 0, 115 gives exactly 0.5 and so 1, 295 gives 9.5 and so 10. Positions beyond the track
  // are held at its ends.
  struct Drag {
    int y;
    int value;
  } drags[] = {{-500, 0}, {900, 10}, {104 + 9, 0}, {105 + 10, 1}, {295, 10}};
  for (const Drag& d : drags) {
    SCOPED_TRACE(d.y);
    m.menu.MouseMove(nullptr, 0, 55, d.y);
    EXPECT_EQ(bar.Value, d.value);
    EXPECT_EQ(bar.Knob, d.value * 20);
  }
  // The release ends the drag although it returns false.
  EXPECT_FALSE(m.menu.MouseUp(nullptr, kMouseLeft, 0, 55, 295));
  EXPECT_EQ(m.menu.DragItem, nullptr);
  // During a drag this move would have brought the value down to 0.
  m.menu.MouseMove(nullptr, 0, 55, 100);
  EXPECT_EQ(bar.Value, 10);
}

TEST(MenuSlider, TracksWithoutLengthAndSpansOfZeroKeepTheKnob) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, int>> units;  // name, position on the axis
    int min, max;
    int pixel_min, pixel_max;
  } cases[] = {
      {"one image: a track of length 0", {{"NV_K", 40}}, 0, 10, 40, 40},
      {"value span 0", {{"SV_K", 10}, {"NV_K", 30}}, 0, 0, 10, 30},
      {"horizontal track from the smallest to the largest x",
       {{"NH_K", 30}, {"FH_K", 5}, {"SH_K", 20}},
       0, 5, 5, 30},
      // Without an S, N or F image the track runs from 2000 down to -2000: no track at all.
      {"only a disabled image: a track whose end lies below its start", {{"DV_K", 40}}, 0, 10, 2000, -2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MbfWriter w;
    for (const auto& [name, at] : c.units) {
      // The second letter of the unit name gives the axis, V or H; the other coordinate is left at
      // 0.
      bool horizontal = name[1] == 'H';
      w.Add(name, picture(4, 4, horizontal ? at : 0, horizontal ? 0 : at, 1));
    }
    Menu m(w);
    tagMENUITEM& k = *m.menu.Items[0];
    m.menu.SetItemMax(0, c.max);
    EXPECT_EQ(k.PixelMin, c.pixel_min);
    EXPECT_EQ(k.PixelMax, c.pixel_max);
    m.menu.SetItemMin(0, c.min);
    m.menu.SetItemValue(0, 5);
    // The knob moves only with a nonzero span and a track of positive length. The same test keeps
    // the expected value below from dividing by zero.
    bool moves = c.max != 0 && c.pixel_max > c.pixel_min;
    // For the horizontal track, 5 x (30 - 5) / 5 = 25, the far end of the track. The formula
    // leaves out the minimum, which is 0 in all the cases.
    EXPECT_EQ(k.Knob, moves ? 5 * (c.pixel_max - c.pixel_min) / c.max : 0);
    EXPECT_GE(k.Scale, 0.0);
    // A value set without moving the knob fires no change hook.
    EXPECT_EQ(m.log.Take(), moves ? Lines{"change 0"} : Lines{});
  }
}

// A handler that clears its own hook goes on running: each reads what it captured after the
// clear, a capture too large for std::function's inline store.
TEST(MenuInput, HandlersMayClearTheirOwnHooks) {
  MbfWriter w = buttons();
  w.Add("SV_BAR", picture(4, 4, 0, 0, 1)).Add("NV_BAR", picture(4, 4, 0, 40, 2));
  Menu m(w);
  m.menu.Enabled = m.menu.Visible = true;
  std::string payload(64, 'h');  // not const: read again after the clear
  std::vector<std::string> seen;
  TMenuMan& menu = m.menu;
  // Assigning null destroys the stored function, so the menu must run something that outlives the
  // assignment, or payload and seen would be read from a dead closure.
  menu.OnChange = [&menu, &seen, payload](void*, int32_t) {
    menu.OnChange = nullptr;
    seen.push_back("change " + payload);
  };
  menu.OnSound = [&menu, &seen, payload](void*, int32_t) {
    menu.OnSound = nullptr;
    seen.push_back("sound " + payload);
  };
  menu.OnDraw = [&menu, &seen, payload](TMenuMan*) {
    menu.OnDraw = nullptr;
    seen.push_back("draw " + payload);
  };
  const int bar = menu.FindItem("BAR");
  ASSERT_GE(bar, 0);
  menu.SetItemMax(bar, 10);
  menu.SetItemValue(bar, 5);
  EXPECT_TRUE(menu.FocusAt(5, 15));  // repaints, then sounds the focus
  // This repaint and the next focus change would fire the draw and sound hooks again. As both are
  // cleared by now, seen keeps one entry per handler.
  menu.Paint();
  menu.FocusAt(15, 15);
  EXPECT_EQ(seen, (std::vector<std::string>{"change " + payload, "draw " + payload, "sound " + payload}));
}
