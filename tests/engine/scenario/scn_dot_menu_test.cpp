// The script menus of the dot commands ('.'20 to '.'23): what opening one does to the scene,
// its three backdrops, the second menu, closing, and the host's value.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/menu/menu_man.h"
#include "engine/scenario/scn_play.h"
#include "tests/engine/scenario/scn_button_fixture.h"
#include "tests/support/image_set_fixtures.h"
#include "tools/formats/arc_writer.h"
#include "tools/formats/mbf_writer.h"

using scn_test::kBgColour;
using scn_test::kGreen;
using scn_test::kRed;
using scn_test::kWorkColour;
using testing_support::FlatPicture;
using Strings = std::vector<std::string>;

namespace {

constexpr uint8_t kFullBase[3] = {150, 60, 30};
constexpr uint8_t kSmallBase[3] = {30, 150, 60};
constexpr uint8_t kSubBase[3] = {60, 30, 150};

std::vector<uint8_t> flat(int w, int h, int x, int y, const uint8_t* bgr) {
  return FlatPicture(w, h, 24, int16_t(x), int16_t(y), bgr[0], bgr[1], bgr[2]);
}

// The item "next" (40 x 20 at (100, 100): red, green when focused) and "other" (at (100, 200)),
// over an optional base.
tools::MbfWriter Menu(const std::vector<uint8_t>* base) {
  tools::MbfWriter set;
  if (base) set.Base(*base);
  set.Add("N_next", flat(40, 20, 100, 100, kRed))
      .Add("F_next", flat(40, 20, 100, 100, kGreen))
      .Add("N_other", flat(40, 20, 100, 200, kRed));
  return set;
}

// The items "t" and "other".
std::vector<uint8_t> List() {
  tools::MbfWriter set;
  set.Add("N_t", flat(40, 20, 100, 100, kRed)).Add("N_other", flat(40, 20, 100, 200, kRed));
  return set.Build();
}

// The button fixture over a data archive of menus:
//   Data\Full.mbf    a base of the whole screen
//   Data\Small.mbf   a base of 200 x 100 at (300, 250), 32-bit as bases over a picture are
//   Data\Bare.mbf    no base
//   Data\Sub.mbf     a second menu with a base of the whole screen; Data\SubBare.mbf without
//   Data\List.mbf    the items "t" and "other"
// The file runs event 2 at "next", where the script menu closes.
class MenuScene : public scn_test::ButtonFixture {
 public:
  explicit MenuScene(const std::string& open)
      : ButtonFixture("file \"t\"\n" + open + "\n.choicewait\nevent 1\nwait 1000\nlabel \"next\"\n.menuclose\n" +
                      "event 2\nwait 1000\n") {
    const std::vector<uint8_t> full = flat(800, 600, 0, 0, kFullBase), small = FlatPicture(200, 100, 32, 300, 250, kSmallBase[0], kSmallBase[1], kSmallBase[2]),
                               sub = flat(800, 600, 0, 0, kSubBase);
    tools::ArcWriter arc;
    arc.Add("Data", "Full.mbf", Menu(&full).Build())
        .Add("Data", "Small.mbf", Menu(&small).Build())
        .Add("Data", "Bare.mbf", Menu(nullptr).Build())
        .Add("Data", "Sub.mbf", Menu(&sub).Build())
        .Add("Data", "SubBare.mbf", Menu(nullptr).Build())
        .Add("Data", "List.mbf", List());
    EXPECT_TRUE(arc.Write(dir.File("data.arc")));
    player.DataArchive = std::make_unique<TArcLoad>();
    EXPECT_TRUE(player.DataArchive->Open(dir.File("data.arc")));
    RecordAll();
    CollectEvents();
    player.OnCommand = [this](const char* text) {
      commands.emplace_back(text);
      return 0;
    };
    Start();
    Fill(player.WorkUnit, kWorkColour);
    log.clear();
  }
  ~MenuScene() { player.OnCommand = nullptr; }

  static bool UnitIs(const TDIBUnit* u, int x, int y, const uint8_t* bgr) {
    const uint8_t* p = TDIBBox::PixelAddress(u, x, y);
    return p && p[0] == bgr[0] && p[1] == bgr[1] && p[2] == bgr[2];
  }
  // The hooks of the log that are no sound calls.
  Strings Hooks() const {
    Strings out;
    for (const std::string& s : log)
      if (s.rfind("SN_", 0) != 0) out.push_back(s);
    return out;
  }

  Strings commands;
};

}  // namespace

// Opening a script menu takes the scene's buttons, parts and animations away, disables the
// window-button menu, hides the window on layout 0, names the menu by the bare operand,
// focuses the item under the pointer, paints, and presents; a click on the item then jumps
// to the label of its name.
TEST(ScnDotMenu, OpeningTakesOverTheScene) {
  MenuScene s(".menu \"Bare.mbf\"");
  TScnPlay& p = s.player;
  s.Image(400, 400, "b", "next");
  p.State.SetPartCount(2);
  p.State.SetAnimationCount(1);
  p.WindowMenu = own(new TMenuMan(&s.box));
  p.WindowMenu->SetEnabled(true);
  p.CurrentLayout = s.novel;
  p.WindowShown = p.WindowFrameDrawn = true;
  p.MouseX = 110, p.MouseY = 110;

  s.Frame();
  ASSERT_TRUE(p.ScriptMenu);
  EXPECT_EQ(p.ScriptMenu->Path, "Bare.mbf");
  EXPECT_TRUE(p.ButtonList.empty());
  EXPECT_EQ(p.State.PartCount(), 0);
  EXPECT_EQ(p.State.AnimationCount(), 0);
  EXPECT_EQ(p.State.ButtonCount(), 0);
  EXPECT_FALSE(p.WindowMenu->Enabled);
  EXPECT_EQ(p.CurrentLayout, s.framed);
  EXPECT_FALSE(p.WindowShown);
  EXPECT_FALSE(p.WindowFrameDrawn);
  EXPECT_EQ(p.DataArchive->Handle, -1);
  EXPECT_EQ(s.commands, Strings{"MenuFocus"});
  EXPECT_EQ(p.ScriptMenu->FocusIndex, 0);
  EXPECT_TRUE(s.Is(110, 110, kGreen));  // painted in its focused look
  EXPECT_TRUE(s.Is(110, 210, kRed));
  // The menu's own presentation, then the choice wait's at the end of the step.
  EXPECT_EQ(s.Hooks(),
            (Strings{"OnWindowShow false", "OnBeforeRedraw", "OnRedraw", "OnWait", "OnBeforeRedraw", "OnRedraw"}));
  EXPECT_EQ(p.WaitState, TScnPlay::kWaitChoice);

  s.Click(110, 110);
  s.Frame();
  EXPECT_EQ(s.events, std::vector<int32_t>{2});
  EXPECT_FALSE(p.ScriptMenu);
  EXPECT_EQ(s.commands, (Strings{"MenuFocus", "MenuClose"}));
}

// The three backdrops: a base that covers the screen becomes the picture in "Work" and the
// window pages start again; a smaller one is composed over "Bg", which is also "Work"; without
// a base "Bg" is the menu's base. Closing shows "Work" again and keeps it in "Bg".
TEST(ScnDotMenu, Backdrops) {
  struct Case {
    const char* file;
    const uint8_t* inside;  // the screen at (310, 260), inside the small base
    const uint8_t* outside; // at (700, 500)
    const uint8_t* work;
    bool pages_reset;
    bool back_unit;         // the menu composes over "Bg"
    bool base_is_bg;
  } cases[] = {
      {"Full.mbf", kFullBase, kFullBase, kFullBase, true, false, false},
      {"Small.mbf", kSmallBase, kBgColour, kBgColour, false, true, false},
      {"Bare.mbf", kBgColour, kBgColour, kBgColour, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    MenuScene s(std::string(".menu \"") + c.file + "\"");
    TScnPlay& p = s.player;
    WindowSlot slot = p.State.Window(0);
    slot.SetFlags(WindowSlot::kPageDrawn);
    slot.SetFaceName("face");
    p.State.SetLayerCount(3);

    s.Frame();
    ASSERT_TRUE(p.ScriptMenu);
    EXPECT_TRUE(s.Is(310, 260, c.inside));
    EXPECT_TRUE(s.Is(700, 500, c.outside));
    EXPECT_TRUE(s.Is(110, 110, kRed));
    EXPECT_TRUE(MenuScene::UnitIs(p.WorkUnit, 700, 500, c.work));
    EXPECT_TRUE(MenuScene::UnitIs(p.WorkUnit, 110, 110, c.work)) << "the items are not in the picture";
    EXPECT_EQ(slot.Flags() & WindowSlot::kPageDrawn, c.pages_reset ? 0u : WindowSlot::kPageDrawn);
    EXPECT_EQ(slot.FaceName(), c.pages_reset ? "" : "face");
    EXPECT_EQ(p.State.LayerCount(), c.pages_reset ? 0 : 3);
    EXPECT_EQ(p.ScriptMenu->BackUnit, c.back_unit ? p.BgUnit : nullptr);
    EXPECT_EQ(p.ScriptMenu->Base == p.BgUnit, c.base_is_bg);

    s.Click(110, 110);
    s.Frame();
    EXPECT_EQ(s.events, std::vector<int32_t>{2});
    EXPECT_FALSE(p.ScriptMenu);
    for (int y : {110, 500}) {
      EXPECT_TRUE(MenuScene::UnitIs(p.BgUnit, 700, y, c.work));
      EXPECT_TRUE(s.Is(110, y, c.work));
    }
  }
}

// Opening a script menu while one is open deletes the first, which tells the host once;
// closing reports the host value 0 with or without a menu.
TEST(ScnDotMenu, OpeningTwiceAndClosing) {
  MenuScene s(".hostvalue 4\n.menu \"Bare.mbf\"\n.menu \"Full.mbf\"");
  s.Frame();
  ASSERT_TRUE(s.player.ScriptMenu);
  EXPECT_EQ(s.player.ScriptMenu->Path, "Full.mbf");
  EXPECT_EQ(s.commands, Strings{"MenuClose"});

  MenuScene none(".hostvalue 4\n.menuclose");
  none.Frame();
  EXPECT_EQ(none.player.HostValue, 0);
  EXPECT_EQ(none.Hooks(),
            (Strings{"OnHostValueChange 4", "OnHostValueChange 0", "OnWait", "OnBeforeRedraw", "OnRedraw"}));
  EXPECT_TRUE(none.commands.empty());
}

// A menu that the data archive lacks leaves no menu and the scene as it was.
TEST(ScnDotMenu, MissingMenus) {
  MenuScene s(".menu \"None.mbf\"\n.submenu \"Data\\\\None.mbf\"");
  TScnPlay& p = s.player;
  s.Image(400, 400, "b", "next");
  p.WindowShown = true;
  s.Frame();
  EXPECT_FALSE(p.ScriptMenu);
  EXPECT_FALSE(p.SubMenu);
  EXPECT_EQ(p.ButtonList.size(), 1u);
  EXPECT_TRUE(p.WindowShown);
  EXPECT_EQ(s.boxes.shown.size(), 2u);  // the archive reader's messages
  EXPECT_EQ(p.WaitState, TScnPlay::kWaitChoice);
}

// In gallery mode the items that are no seen picture are disabled, in scene-list mode those
// that are no seen scenario file: of the items "t" and "other" of List.mbf, "t" is the file
// running.
TEST(ScnDotMenu, UnseenItemsInTheExtrasModes) {
  struct Case {
    const char* mode;
    std::vector<bool> enabled;  // "t", "other"
  } cases[] = {{"", {true, true}}, {".gallery 1", {false, false}}, {".scenariolist 1", {true, false}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    MenuScene s(std::string(c.mode) + "\n.menu \"List.mbf\"");
    s.Frame();
    ASSERT_TRUE(s.player.ScriptMenu);
    std::vector<bool> enabled;
    for (const auto& item : s.player.ScriptMenu->Items) enabled.push_back(item->Enabled);
    EXPECT_EQ(enabled, c.enabled);
  }
}

// The second menu loads the file as named, plays no sounds and is not painted; with a base,
// the base becomes "Bg" on the screen and the picture layers go. Its selection jumps.
TEST(ScnDotMenu, SecondMenu) {
  struct Case {
    const char* file;
    bool base;
  } cases[] = {{"Data\\\\Sub.mbf", true}, {"Data\\\\SubBare.mbf", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A frame's wait before the choice wait, which paints both menus.
    MenuScene s(std::string(".submenu \"") + c.file + "\"\nwait 1");
    TScnPlay& p = s.player;
    p.LayerUnits[2] = s.box.NewLayer(10, 10, "PIC2");
    p.State.Layer(2).SetState(1);
    p.State.SetLayerCount(3);

    s.Frame();
    ASSERT_TRUE(p.SubMenu);
    EXPECT_FALSE(p.ScriptMenu);
    EXPECT_EQ(p.SubMenu->Path, c.base ? "Data\\Sub.mbf" : "Data\\SubBare.mbf");
    EXPECT_FALSE(p.SubMenu->OnSound);
    EXPECT_EQ(p.SubMenu->FocusIndex, -1);  // nothing under the pointer at (0, 0)
    const uint8_t* picture = c.base ? kSubBase : kBgColour;
    EXPECT_TRUE(s.Is(110, 110, picture)) << "not painted";
    EXPECT_TRUE(s.Is(700, 500, picture));
    EXPECT_TRUE(MenuScene::UnitIs(p.BgUnit, 700, 500, picture));
    EXPECT_EQ(p.LayerUnits[2] == nullptr, c.base);
    EXPECT_EQ(p.State.Layer(2).State(), c.base ? 0 : 1);
    EXPECT_EQ(p.State.LayerCount(), c.base ? 0 : 3);
    EXPECT_EQ(s.Hooks(), (Strings{"OnBeforeRedraw", "OnRedraw"}));

    for (int i = 0; i < 3 && p.WaitState != TScnPlay::kWaitChoice; ++i) s.Frame();
    EXPECT_TRUE(s.Is(110, 110, kRed)) << "painted by the choice wait";
    s.Click(110, 110);
    EXPECT_EQ(p.SubMenu->FocusIndex, 0);
    s.Frame();
    EXPECT_EQ(s.events, std::vector<int32_t>{2});
    EXPECT_TRUE(p.SubMenu) << "only '.'23 deletes it";
  }
}
