#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/menu/menu_man.h"
#include "engine/scenario/scn_play.h"
#include "platform/file.h"
#include "tests/engine/scenario/scn_button_fixture.h"
#include "tests/engine/scenario/scn_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/arc_writer.h"
#include "tools/formats/bitmap_writer.h"
#include "tools/formats/mbf_writer.h"

using scn_test::ScnFixture;
using testing_support::ScopedChdir;
using testing_support::TempDir;
using Calls = std::vector<std::string>;

namespace {

std::vector<uint8_t> button(int x) {
  tools::BitmapWriter b(10, 10, 24);
  b.Position(int16_t(x), 0);
  return b.BuildBM();
}

// The data archive, made the current directory's, with one menu behind another entry and
// one effect: "SE\click.wav" lies at 32 (3 bytes).
class MenuPlayer {
 public:
  MenuPlayer() {
    tools::MbfWriter set;
    set.Add("N_START", button(0)).Add("N_QUIT", button(20));
    tools::ArcWriter arc;
    arc.Add("SE", "click.wav", std::string("clk")).Add("Data", "SysMenu.mbf", set.Build());
    EXPECT_TRUE(arc.Write("KESO_zizid.ARC"));
    box.CreateScreen(64, 48);
    f.RecordAll();
    f.player.Box = &box;
    f.player.DataArchive = std::make_unique<TArcLoad>();
    EXPECT_TRUE(f.player.DataArchive->Open("KESO_zizid.ARC"));
  }
  Calls Sound() {
    Calls out;
    for (const std::string& s : f.log)
      if (s.rfind("SN_", 0) == 0) out.push_back(s);
    f.log.clear();
    return out;
  }

  TempDir dir;
  ScopedChdir cd{dir.path()};
  TDIBBox box;  // outlives the player
  ScnFixture f{"file \"t\"\nnop\n"};
};

}  // namespace

TEST(ScnMenus, LoadMenuBuildsTheMenuFromTheDataArchive) {
  MenuPlayer p;
  std::unique_ptr<TMenuMan> menu(p.f.player.LoadMenu("data\\sysmenu.mbf"));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->Box, &p.box);
  EXPECT_EQ(menu->Path, p.f.player.DataArchive->Path);
  ASSERT_EQ(menu->GetItemCount(), 2);
  EXPECT_EQ(menu->GetItemName(1), "QUIT");
  EXPECT_EQ(menu->Items[1]->ImageN->X, 20);
  EXPECT_TRUE(menu->Enabled && menu->Visible);
  EXPECT_TRUE(menu->OnSound != nullptr);
  EXPECT_EQ(p.f.player.DataArchive->Handle, -1);
  EXPECT_TRUE(p.f.boxes.shown.empty());

  // The archive reader is ready for the next entry.
  std::unique_ptr<TMenuMan> again(p.f.player.LoadMenu("Data\\SysMenu.mbf"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetItemCount(), 2);
}

TEST(ScnMenus, LoadMenuOfAMissingFileMakesNothing) {
  MenuPlayer p;
  EXPECT_EQ(p.f.player.LoadMenu("Data\\Nothing.mbf"), nullptr);
  ASSERT_EQ(p.f.boxes.shown.size(), 1u);
  EXPECT_EQ(p.f.boxes.shown[0].text, "ファイルが見つかりません:Data\\Nothing.mbf");
  p.f.player.DataArchive.reset();
  EXPECT_EQ(p.f.player.LoadMenu("Data\\SysMenu.mbf"), nullptr);
}

TEST(ScnMenus, MenuSoundsPlayOnlyWhenNamed) {
  MenuPlayer p;
  std::unique_ptr<TMenuMan> menu(p.f.player.LoadMenu("Data\\SysMenu.mbf"));
  ASSERT_NE(menu, nullptr);
  menu->OnSelect = [](void*, int32_t) {};
  const std::string click = "SN_PlayWav(KESO_zizid.ARC, (null), 32, 3, 60, 1)";

  // As the system leaves them: no names, no sounds, not even a question to the library.
  ASSERT_TRUE(menu->FocusAt(5, 5));
  ASSERT_TRUE(menu->MouseDown(nullptr, platform::kMouseLeft, 0, 5, 5));
  EXPECT_EQ(p.Sound(), Calls{});

  p.f.player.ClickSoundName = "click";
  ASSERT_TRUE(menu->FocusAt(25, 5));
  EXPECT_EQ(p.Sound(), Calls{}) << "focus has its own name";
  ASSERT_TRUE(menu->MouseDown(nullptr, platform::kMouseLeft, 0, 25, 5));
  EXPECT_EQ(p.Sound(), (Calls{"SN_GetWavEnabled()", click}));

  p.f.player.FocusSoundName = "click";
  ASSERT_TRUE(menu->FocusAt(5, 5));
  EXPECT_EQ(p.Sound(), (Calls{"SN_GetWavEnabled()", click}));
  ASSERT_TRUE(menu->FocusAt(50, 40));  // unfocus
  p.f.player.MenuSound(nullptr, TMenuMan::kSoundCancel);
  EXPECT_EQ(p.Sound(), Calls{});
}

namespace {

// A player in a choice wait, as after '.'20 and '.'22, with its menus built from image sets
// of 40 x 20 items: "next" at (100, 100) (red, green when focused) and "other" at
// (100, 200). The file runs event 2 at "next", 3 at "CANCEL" and 4 at "all".
constexpr char kMenuScript[] =
    "file \"t\"\n.choicewait\nevent 1\nwait 1000\nlabel \"next\"\nevent 2\nwait 1000\n"
    "label \"CANCEL\"\nevent 3\nwait 1000\nlabel \"all\"\nevent 4\nwait 1000\n";

std::vector<uint8_t> item(int x, int y, const uint8_t* bgr) {
  tools::BitmapWriter w(40, 20, 24);
  for (int r = 0; r < 20; ++r)
    for (int c = 0; c < 40; ++c) w.SetPixel(c, r, {bgr[0], bgr[1], bgr[2]});
  w.Position(int16_t(x), int16_t(y));
  return w.BuildBM();
}

class ScriptMenuPlayer : public scn_test::ButtonFixture {
 public:
  ScriptMenuPlayer() : ButtonFixture(kMenuScript) {
    player.OnCommand = [this](const char* text) {
      commands.emplace_back(text);
      return 0;
    };
  }
  // The player's menus tell the host of their deletion as the player goes.
  ~ScriptMenuPlayer() { player.OnCommand = nullptr; }
  // A menu of the given units, hooked up as the scenario's menu commands hook it up.
  TMenuMan* Open(OwnedPtr<TMenuMan>& slot, const tools::MbfWriter& set, bool sub) {
    dir.Write("menu.mbf", set.Build());
    int fd = platform::file_open_read(dir.File("menu.mbf"));
    EXPECT_GE(fd, 0);
    slot = own(new TMenuMan(&box));
    slot->Load(dir.File("menu.mbf"), fd);
    TScnPlay* p = &player;
    slot->OnSelect = [p, sub](void* s, int32_t i) { sub ? p->SubMenuSelect(s, i) : p->MenuSelect(s, i); };
    if (!sub) {
      slot->OnFocus = [p](void* s, int32_t i) { p->MenuFocus(s, i); };
      slot->OnUnFocus = [p](void* s, int32_t i) { p->MenuUnFocus(s, i); };
      slot->OnFree = [p](TMenuMan* m) { p->MenuFree(m); };
    }
    return slot.get();
  }
  static tools::MbfWriter Items() {
    tools::MbfWriter set;
    set.Add("N_next", item(100, 100, scn_test::kRed))
        .Add("F_next", item(100, 100, scn_test::kGreen))
        .Add("N_other", item(100, 200, scn_test::kRed));
    return set;
  }
  std::vector<std::string> commands;
};

}  // namespace

// The pointer over a script menu's item focuses it, which the host hears as "MenuFocus" and
// which asks for a redraw; leaving it sends "MenuUnFocus". A click on an item, a cancel or
// a click on a menu without items jumps to the item's name, "CANCEL" or "all", and the
// scenario runs on from there.
TEST(ScnMenus, ScriptMenuSelectsAndJumps) {
  struct Case {
    const char* name;
    bool items;
    bool cancel_on_right;
    int32_t button;
    int32_t event;
  } cases[] = {
      {"an item", true, false, platform::kMouseLeft, 2},
      {"a cancel", true, true, platform::kMouseRight, 3},
      {"a menu without items", false, false, platform::kMouseLeft, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptMenuPlayer p;
    p.Begin();
    TMenuMan* menu = p.Open(p.player.ScriptMenu, c.items ? ScriptMenuPlayer::Items() : tools::MbfWriter(), false);
    menu->CancelOnRightClick = c.cancel_on_right;
    if (c.items) {
      p.player.RedrawRequest = false;
      p.Move(110, 110);
      EXPECT_TRUE(p.player.RedrawRequest);
      EXPECT_TRUE(p.Is(110, 110, scn_test::kGreen));
      p.Move(300, 300);
      p.Move(110, 110);
      EXPECT_EQ(p.commands, (std::vector<std::string>{"MenuFocus", "MenuUnFocus", "MenuFocus"}));
    }
    p.player.MouseDown(c.button, 0, 110, 110);
    p.Frame();
    EXPECT_EQ(p.events, std::vector<int32_t>{c.event});
    EXPECT_FALSE(p.player.WindowHiddenByUser);
  }
}

// The second menu's selection first keeps the screen in "Bg"; a focus change of the script
// menu paints the second menu again over it; a choice wait paints both. Deleting the script
// menu tells the host "MenuClose".
TEST(ScnMenus, SecondMenuAndClosing) {
  ScriptMenuPlayer p;
  p.Begin();
  TMenuMan* menu = p.Open(p.player.ScriptMenu, ScriptMenuPlayer::Items(), false);
  tools::MbfWriter second;
  second.Add("N_next", item(300, 300, scn_test::kBlue));
  TMenuMan* sub = p.Open(p.player.SubMenu, second, true);
  int menu_paints = 0, sub_paints = 0;
  menu->OnDraw = [&](TMenuMan*) { ++menu_paints; };
  sub->OnDraw = [&](TMenuMan*) { ++sub_paints; };
  p.player.PaintScriptMenus();
  EXPECT_EQ(menu_paints, 1);
  EXPECT_EQ(sub_paints, 1);
  p.Move(110, 110);
  EXPECT_EQ(sub_paints, 2);
  p.Move(110, 111);  // no change
  EXPECT_EQ(sub_paints, 2);

  p.Move(310, 310);
  EXPECT_TRUE(p.Is(310, 310, scn_test::kBlue));
  EXPECT_FALSE(p.Is(310, 310, scn_test::kBgColour));
  p.player.MouseDown(platform::kMouseLeft, 0, 310, 310);
  p.Frame();
  EXPECT_EQ(p.events, std::vector<int32_t>{2});
  const uint8_t* bg = TDIBBox::PixelAddress(p.player.BgUnit, 310, 310);
  EXPECT_EQ(std::vector<uint8_t>(bg, bg + 3), std::vector<uint8_t>(scn_test::kBlue, scn_test::kBlue + 3));

  p.commands.clear();
  p.player.DeleteScriptMenus();
  EXPECT_EQ(p.commands, std::vector<std::string>{"MenuClose"});
  EXPECT_FALSE(p.player.ScriptMenu);
  EXPECT_FALSE(p.player.SubMenu);
}

// The window-button menu follows the pointer only while the window is shown, keeps its
// "SKIP" item checked while the manual skip is on, and is disabled when the screen is reset.
TEST(ScnMenus, WindowMenuFollowsTheSkipAndTheWindow) {
  ScriptMenuPlayer p;
  p.Begin();
  tools::MbfWriter set;
  set.Add("N_SKIP", item(100, 100, scn_test::kRed)).Add("S_SKIP", item(100, 100, scn_test::kGreen));
  TMenuMan* menu = p.Open(p.player.WindowMenu, set, true);
  p.player.WaitState = TScnPlay::kWaitClick;
  p.player.WindowShown = false;
  p.Move(110, 110);
  EXPECT_EQ(menu->FocusIndex, -1);
  p.player.WindowShown = true;
  p.Move(110, 110);
  EXPECT_EQ(menu->FocusIndex, 0);

  p.player.SetSkip(true);
  EXPECT_TRUE(menu->GetItemChecked(0));
  p.player.SetSkip(false);
  EXPECT_FALSE(menu->GetItemChecked(0));

  EXPECT_TRUE(menu->Enabled);
  p.player.ResetScreen();
  EXPECT_FALSE(menu->Enabled);
}
