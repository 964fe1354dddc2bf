// The system menu over the running game, the exit and title dialogs it leads to, and the
// sub-screen: what each button does, the screen and the pause given back, and the menus
// locked meanwhile.
#include <gtest/gtest.h>

#include <algorithm>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "tests/program/running_game.h"
#include "tools/formats/bitmap_writer.h"
#include "tools/formats/mbf_writer.h"

namespace shell_test {
namespace {

using Game = RunningGame;

// Button 7 of the bar opens the menu over the game, which pauses and loses its bar; a
// right click cancels it and gives back exactly the pixels it covered, the pause and the
// bar. The menu stays enabled, hidden.
TEST(ShellSystemMenu, OpenedByTheBarAndCancelled) {
  Game g;
  g.f.window.Events.OnMouseMove(0, kBarX + kBarStep * 7 + 5, kBarY + 5);
  uint64_t before = g.ScreenSum();
  g.ClickBarButton(7);
  TMenuMan& menu = *g.form.SysMenu;
  ASSERT_TRUE(menu.Visible);
  EXPECT_TRUE(menu.Enabled);
  EXPECT_FALSE(menu.Locked);
  EXPECT_TRUE(g.p.Paused);
  EXPECT_FALSE(g.form.WinMenu->Enabled);
  EXPECT_TRUE(g.p.RedrawRequest);
  EXPECT_NE(g.ScreenSum(), before);
  ASSERT_TRUE(menu.SaveUnder);
  EXPECT_EQ(menu.SaveUnder->X, kSysMenuX);
  EXPECT_EQ(menu.SaveUnder->Width, kSysMenuW);
  // The menu's base is the picture under it with the art over it: the art's colour where
  // it is opaque.
  const uint8_t* base = TDIBBox::PixelAddress(g.form.SysMenuBase.get(), 1, 1);
  EXPECT_EQ(base[0], 90);
  EXPECT_EQ(base[2], 30);
  // Frames go on under the menu; the pointer stays on the bar's button.
  g.Frames(5);
  g.f.window.Events.OnMouseDown(platform::kMouseRight, platform::kShiftRight, kBarX + kBarStep * 7 + 5, kBarY + 5);
  EXPECT_FALSE(menu.Visible);
  EXPECT_TRUE(menu.Enabled);
  EXPECT_EQ(g.ScreenSum(), before);
  EXPECT_FALSE(g.p.Paused);
  EXPECT_TRUE(g.form.WinMenu->Enabled);
  EXPECT_EQ(g.form.Mode, TMainForm::kModeGame);
  // Hidden, it takes no press: the next one goes to the player.
  g.p.ClickPending = false;
  g.Click(kSysMenuX + 100, kSysMenuY + 25);
  EXPECT_TRUE(g.p.ClickPending);
}

// The menu's base is rebuilt at every opening as the screen under it with the art drawn
// over it, blended by the art's alpha: transparent art leaves the screen, opaque art hides it.
TEST(ShellSystemMenu, TheBaseIsTheScreenUnderTheArt) {
  constexpr uint8_t kArt[3] = {90, 60, 30}, kUnder[3] = {10, 100, 250};
  for (uint8_t alpha : {uint8_t(0), uint8_t(128), uint8_t(255)}) {
    SCOPED_TRACE(int(alpha));
    tools::BitmapWriter art(kSysMenuW, kSysMenuH, 32);
    for (int32_t y = 0; y < kSysMenuH; ++y)
      for (int32_t x = 0; x < kSysMenuW; ++x) art.SetPixel(x, y, {kArt[0], kArt[1], kArt[2], alpha});
    art.Position(kSysMenuX, kSysMenuY);
    tools::MbfWriter set;
    set.Base(art.BuildBM());
    set.Add("N_item0", SolidPicture(180, 30, 24, 120, 0, 40, kSysMenuX + 10, kSysMenuY + 10));
    GameFiles files;
    files.sys_menu = false;
    files.more_data.push_back({"DATA", "SysMenu.mbf", set.Build()});
    Game g(files);
    ASSERT_TRUE(g.form.SysMenuArt);
    for (int32_t y = kSysMenuY; y < kSysMenuY + kSysMenuH; ++y)
      for (int32_t x = kSysMenuX; x < kSysMenuX + kSysMenuW; ++x)
        std::copy(kUnder, kUnder + 3, TDIBBox::PixelAddress(g.form.Box->Screen, x, y));
    g.form.OpenSysMenu();
    // A corner of the panel, away from the item.
    const uint8_t* base = TDIBBox::PixelAddress(g.form.SysMenuBase.get(), 2, kSysMenuH - 3);
    const uint8_t* shown = TDIBBox::PixelAddress(g.form.Box->Screen, kSysMenuX + 2, kSysMenuY + kSysMenuH - 3);
    for (int c = 0; c < 3; ++c) {
      const uint8_t expect = uint8_t((alpha * kArt[c] + 127) / 255 + ((255 - alpha) * kUnder[c] + 127) / 255);
      EXPECT_EQ(base[c], expect) << c;
      EXPECT_EQ(shown[c], expect) << c;
    }
  }
}

// A menu without a base image: its part 0 is the panel, drawn over the screen at its own
// place, and only the area under it is kept; without a panel either, the whole screen is
// kept. Either way a right click gives back exactly the pixels the menu covered.
TEST(ShellSystemMenu, WithoutABaseImage) {
  struct Case {
    const char* name;
    bool panel;
    int32_t x, y, w, h;  // the area kept under the menu
  } cases[] = {
      {"part 0 as the panel", true, kSysMenuX, kSysMenuY, kSysMenuW, kSysMenuH},
      {"no panel", false, 0, 0, 800, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tools::MbfWriter set;
    if (c.panel) set.Add("P_panel", SolidPicture(kSysMenuW, kSysMenuH, 24, 10, 200, 10, kSysMenuX, kSysMenuY));
    for (int i = 0; i < 6; ++i) {
      const std::string name = "item" + std::to_string(i);
      const int16_t y = int16_t(kSysMenuY + 10 + 38 * i);
      set.Add("N_" + name, SolidPicture(180, 30, 24, 120, uint8_t(40 * i), 40, kSysMenuX + 10, y));
      set.Add("F_" + name, SolidPicture(180, 30, 24, 240, uint8_t(40 * i), 40, kSysMenuX + 10, y));
    }
    GameFiles files;
    files.sys_menu = false;
    files.more_data.push_back({"DATA", "SysMenu.mbf", set.Build()});
    Game g(files);
    ASSERT_FALSE(g.form.SysMenuArt);
    g.f.window.Events.OnMouseMove(0, kBarX + kBarStep * 7 + 5, kBarY + 5);
    const uint64_t before = g.ScreenSum();
    g.ClickBarButton(7);
    TMenuMan& menu = *g.form.SysMenu;
    ASSERT_TRUE(menu.Visible);
    ASSERT_TRUE(menu.SaveUnder);
    EXPECT_EQ(menu.SaveUnder->X, c.x);
    EXPECT_EQ(menu.SaveUnder->Y, c.y);
    EXPECT_EQ(menu.SaveUnder->Width, c.w);
    EXPECT_EQ(menu.SaveUnder->Height, c.h);
    // The panel shows beside the items (its corner), and the item under the pointer.
    const uint8_t* corner = TDIBBox::PixelAddress(g.form.Box->Screen, kSysMenuX + 2, kSysMenuY + 2);
    EXPECT_EQ(corner[1] == 200, c.panel);
    EXPECT_EQ(TDIBBox::PixelAddress(g.form.Box->Screen, kSysMenuX + 20, kSysMenuY + 20)[0], 120);
    g.Frames(3);
    // The pointer stays on the bar's button, which lights again as it did before.
    g.f.window.Events.OnMouseDown(platform::kMouseRight, platform::kShiftRight, kBarX + kBarStep * 7 + 5, kBarY + 5);
    EXPECT_FALSE(menu.Visible);
    EXPECT_EQ(g.ScreenSum(), before);
  }
}

// Buttons 0 and 1 by mode and message window: in the game button 0 follows the window and
// button 1 is on; in a scene replay both are off; elsewhere they stay as they were.
TEST(ShellSystemMenu, SubScreenButtonsFollowTheWindow) {
  struct Case {
    int32_t mode;
    bool window;
    bool item0, item1;
  } cases[] = {
      {TMainForm::kModeGame, true, true, true},
      {TMainForm::kModeGame, false, false, true},
      {TMainForm::kModeSceneReplay, true, false, false},
      {TMainForm::kModeTitle, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + (c.window ? " with the window" : " without the window"));
    Game g;
    TMenuMan& menu = *g.form.SysMenu;
    menu.SetItemEnabled(0, true);
    menu.SetItemEnabled(1, false);
    g.form.Mode = c.mode;
    g.p.WindowShown = c.window;
    g.form.OpenSysMenu();
    EXPECT_EQ(menu.Items[0]->Enabled, c.item0);
    EXPECT_EQ(menu.Items[1]->Enabled, c.item1);
  }
}

// Closing gives the pause back in two steps: in the game or a scene replay the player is
// unpaused first (dropping a pending click) and shown the bar, then the pause from before
// the menu comes back.
TEST(ShellSystemMenu, CloseRestoresThePause) {
  struct Case {
    int32_t mode;
    bool paused_before;
    bool click_dropped, bar;
  } cases[] = {
      {TMainForm::kModeGame, false, true, true},
      {TMainForm::kModeGame, true, true, true},
      {TMainForm::kModeSceneReplay, true, true, true},
      {TMainForm::kModeTitle, false, true, false},
      {TMainForm::kModeTitle, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + (c.paused_before ? " paused" : ""));
    Game g;
    g.form.Mode = c.mode;
    g.p.Paused = c.paused_before;
    g.form.OpenSysMenu();
    g.p.ClickPending = true;
    g.form.CloseSysMenu(true);
    EXPECT_EQ(g.p.Paused, c.paused_before);
    EXPECT_EQ(g.p.ClickPending, !c.click_dropped);
    EXPECT_EQ(g.form.WinMenu->Enabled, c.bar);
    EXPECT_TRUE(g.form.SysMenu->Enabled);
    // Closing a closed menu again changes nothing of the pause.
    g.p.ClickPending = true;
    g.form.CloseSysMenu(true);
    EXPECT_EQ(g.p.Paused, c.paused_before);
  }
}

// The exit dialog: its first button closes the program without asking again; the second
// takes the dialog away, with the screen, the mode, the pause and the menus as they were.
TEST(ShellSystemMenu, ExitDialog) {
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "leave" : "stay");
    Game g;
    uint64_t before = g.ScreenSum();
    g.form.OpenSysMenu();
    g.ClickSysItem(4);
    EXPECT_FALSE(g.form.SysMenu->Visible);
    ASSERT_TRUE(g.form.DialogMenu);
    EXPECT_EQ(g.form.Mode, TMainForm::kModeDialog);
    EXPECT_EQ(g.form.DialogKind, TMainForm::kDialogExit);
    EXPECT_TRUE(g.p.Paused);
    EXPECT_TRUE(g.form.WinMenu->Locked);
    EXPECT_TRUE(g.form.SysMenu->Locked);
    EXPECT_NE(g.ScreenSum(), before);
    g.Frames(3);
    g.ClickDialog(yes);
    if (yes) {
      EXPECT_TRUE(g.f.window.Closed());
      EXPECT_TRUE(g.f.app.terminated);
      EXPECT_TRUE(g.f.boxes.shown.empty());
      continue;
    }
    EXPECT_FALSE(g.form.DialogMenu);
    EXPECT_EQ(g.form.Mode, TMainForm::kModeGame);
    EXPECT_EQ(g.ScreenSum(), before);
    EXPECT_FALSE(g.p.Paused);
    EXPECT_FALSE(g.form.WinMenu->Locked);
    EXPECT_FALSE(g.form.SysMenu->Locked);
    EXPECT_FALSE(g.f.window.Closed());
  }
}

// The title dialog: its first button starts "R_zizid" again without the opening movie; the
// second goes back to the game.
TEST(ShellSystemMenu, TitleDialog) {
  Game g;
  g.Frames(40);
  g.form.OpenSysMenu();
  g.ClickSysItem(3);
  ASSERT_TRUE(g.form.DialogMenu);
  EXPECT_EQ(g.form.DialogKind, TMainForm::kDialogTitle);
  g.ClickDialog(false);
  EXPECT_EQ(g.form.Mode, TMainForm::kModeGame);
  EXPECT_EQ(g.p.WaitState, TScnPlay::kWaitClick);

  g.form.OpenSysMenu();
  g.ClickSysItem(3);
  g.ClickDialog(true);
  EXPECT_FALSE(g.form.DialogMenu);
  EXPECT_EQ(g.form.Mode, TMainForm::kModeTitle);
  EXPECT_EQ(g.form.SubMode, 2);
  EXPECT_FALSE(g.p.Paused);
  g.Frames(1);
  EXPECT_EQ(g.form.Mode, TMainForm::kModeGame);
  EXPECT_TRUE(g.p.Running);
  EXPECT_EQ(g.p.WaitState, TScnPlay::kWaitTyping);
}

// Button 2 opens the configuration screen over the game, whose right click brings the game
// back; during a scene replay button 3 goes back to the scene list instead of asking.
TEST(ShellSystemMenu, ConfigurationAndTheSceneList) {
  {
    Game g;
    g.form.OpenSysMenu();
    g.ClickSysItem(2);
    EXPECT_FALSE(g.form.SysMenu->Visible);
    ASSERT_TRUE(g.form.ConfigMenu);
    EXPECT_EQ(g.form.Mode, TMainForm::kModeConfig);
    g.Click(10, 10, platform::kMouseRight);
    EXPECT_FALSE(g.form.ConfigMenu);
    EXPECT_EQ(g.form.Mode, TMainForm::kModeGame);
    EXPECT_FALSE(g.p.Paused);
  }
  Game g;
  g.form.Mode = TMainForm::kModeSceneReplay;
  g.form.OpenSysMenu();
  g.ClickSysItem(3);
  EXPECT_FALSE(g.form.DialogMenu);
  // This game has no image sets of the extras, so the list, whose frame does not load,
  // closes at once for the title (ShellExtras.SystemMenuReturnsFromAReplayToTheList shows
  // the list itself).
  EXPECT_EQ(g.form.ExtrasKind, TMainForm::kExtrasScenes);
  EXPECT_EQ(g.form.Mode, TMainForm::kModeTitle);
  EXPECT_EQ(g.form.SubMode, 2);
  EXPECT_FALSE(g.p.Running);
  EXPECT_FALSE(g.p.OnEnd);
  EXPECT_TRUE(g.form.WinMenu->Locked);
  EXPECT_TRUE(g.form.SysMenu->Locked);
}

// Closing a dialog by the mode it was opened from: the title idles, the configuration
// screen is drawn again, other modes start their steps over.
TEST(ShellSystemMenu, DialogReturnModes) {
  struct Case {
    int32_t mode;
    int32_t sub_after;
    bool locked_after;
  } cases[] = {
      {TMainForm::kModeGame, 7, false},
      {TMainForm::kModeTitle, 3, true},
      {TMainForm::kModeSceneReplay, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Game g;
    g.form.SubMode = 7;
    g.form.Mode = c.mode;
    g.form.WinMenu->SetLocked(true);
    g.form.DialogKind = TMainForm::kDialogExit;
    g.form.OpenDialog(TMainForm::kExitDialog, false);
    g.form.CloseDialog();
    EXPECT_EQ(g.form.Mode, c.mode);
    EXPECT_EQ(g.form.SubMode, c.sub_after);
    EXPECT_EQ(g.form.WinMenu->Locked, c.locked_after);
  }
  Game g;
  g.form.ConfigMenu.reset(g.p.LoadMenu("data\\WinMenu.mbf"));
  g.form.Mode = TMainForm::kModeConfig;
  g.form.OpenDialog(TMainForm::kTitleDialog, false);
  TDIBBox::PixelAddress(g.form.Box->Screen, kBarX + 1, kBarY + 1)[1] = 7;
  g.p.RedrawRequest = false;
  g.form.CloseDialog();
  EXPECT_EQ(g.form.Mode, TMainForm::kModeConfig);
  EXPECT_EQ(TDIBBox::PixelAddress(g.form.Box->Screen, kBarX + 1, kBarY + 1)[1], 100);
  EXPECT_TRUE(g.p.RedrawRequest);
}

// A dialog whose image set is missing closes at once as its own close would: the game
// goes on with its screen, pause and menus.
TEST(ShellSystemMenu, MissingDialogClosesAtOnce) {
  GameFiles files;
  files.dialogs = false;
  Game g(files);
  uint64_t before = g.ScreenSum();
  g.form.OpenSysMenu();
  g.ClickSysItem(4);
  EXPECT_FALSE(g.form.DialogMenu);
  EXPECT_EQ(g.form.Mode, TMainForm::kModeGame);
  EXPECT_EQ(g.ScreenSum(), before);
  EXPECT_FALSE(g.p.Paused);
  EXPECT_FALSE(g.form.WinMenu->Locked);
  EXPECT_FALSE(g.form.SysMenu->Locked);
  // The next click reaches the game again.
  g.ClickBarButton(7);
  EXPECT_TRUE(g.form.SysMenu->Visible);
}

// Buttons 0 and 1 freeze the game in the sub-screen: the picture as it was, the player
// paused, both menus locked; only the window's own controls still act.
TEST(ShellSystemMenu, SubScreen) {
  for (int32_t item : {0, 1}) {
    SCOPED_TRACE(item);
    Game g;
    uint64_t before = g.ScreenSum();
    g.form.OpenSysMenu();
    g.ClickSysItem(item);
    EXPECT_EQ(g.form.Mode, TMainForm::kModeSubScreen);
    EXPECT_EQ(g.form.ReturnMode, TMainForm::kModeGame);
    EXPECT_TRUE(g.p.Paused);
    EXPECT_TRUE(g.form.WinMenu->Locked);
    EXPECT_TRUE(g.form.SysMenu->Locked);
    g.Frames(10);
    g.ClickBarButton(7);
    EXPECT_FALSE(g.form.SysMenu->Visible);
    EXPECT_EQ(g.form.Mode, TMainForm::kModeSubScreen);
    // The line being typed was drawn whole before the picture was kept.
    EXPECT_NE(g.ScreenSum(), before);
    EXPECT_EQ(g.p.WaitState, TScnPlay::kWaitClick);
  }
}

// Two openings in a row, each keeping the screen under the menu, leave nothing behind.
TEST(ShellSystemMenu, TwoOpeningsLeaveNoLeak) {
  Game g;
  g.form.OpenSysMenu();
  g.form.OpenSysMenu();
  g.form.CloseSysMenu(true);
  g.form.OpenSysMenu();
  g.form.CloseSysMenu(true);
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

}  // namespace
}  // namespace shell_test
