// Where the window's input goes: presses, moves and releases to the dialog, the screens,
// the system menu, the button bar and the player in their order; keys and the wheel to the
// player; Alt+Enter; and the held Ctrl key's repeat on the corner page wait.
#include <gtest/gtest.h>

#include "platform/file.h"
#include "tests/program/running_game.h"

namespace shell_test {
namespace {

using platform::MouseButton;

using Game = RunningGame;

// Points on the menus: A lies on system menu item 3, on the dialog's first button and on
// the test's configuration menu (a copy of the system menu); B on the bar's first button.
constexpr int32_t kAX = 330, kAY = 310;
constexpr int32_t kBX = kBarX + 20, kBY = kBarY + 10;

// Every receiver of a press, ready to take one: each menu unlocked with an item focused, so
// that a press offered to the wrong one shows.
struct Receivers {
  explicit Receivers(Game& g) : g(g) {
    TMainForm& form = g.form;
    form.ConfigMenu.reset(g.p.LoadMenu("data\\SysMenu.mbf"));
    record(*form.ConfigMenu, "config");
    record(*form.SysMenu, "sys");
    record(*form.WinMenu, "bar");
  }
  void record(TMenuMan& menu, const char* name) {
    menu.OnSelect = [this, name](void*, int32_t) { got += got.empty() ? name : std::string(" ") + name; };
  }
  // The system menu and the exit dialog opened as asked, then the mode and the window.
  void Arrange(int32_t mode, bool dialog, bool sys_open, bool window) {
    if (sys_open) g.form.OpenSysMenu();
    if (dialog) {
      g.form.DialogKind = TMainForm::kDialogExit;
      g.form.OpenDialog(TMainForm::kExitDialog, false);
      ASSERT_TRUE(g.form.DialogMenu);
      record(*g.form.DialogMenu, "dialog");
    }
    g.form.Mode = mode;
    g.p.WindowShown = window;
  }
  // Focus on every menu that takes the pointer now.
  void Ready() {
    TMainForm& form = g.form;
    for (TMenuMan* m : {form.ConfigMenu.get(), form.SysMenu.get(), form.WinMenu.get(), form.DialogMenu.get()}) {
      if (!m) continue;
      m->SetLocked(false);
      m->FocusIndex = -1;
    }
    form.ConfigMenu->FocusAt(kAX, kAY);
    form.WinMenu->FocusAt(kBX, kBY);
    form.SysMenu->FocusAt(kAX, kAY);
    if (form.DialogMenu) form.DialogMenu->FocusAt(kAX, kAY);
    g.p.ClickPending = false;
  }
  std::string Got() const {
    std::string all = got;
    if (g.p.ClickPending) all += all.empty() ? "player" : " player";
    return all;
  }

  Game& g;
  std::string got;
};

// Who receives a press, by mode, an open dialog and menu, the button, and whether a frame
// is being run (under GTK no event reaches the window during a frame; a message box raised
// inside one would let it).
TEST(ShellInput, PressRouting) {
  struct Case {
    const char* name;
    int32_t mode, sub;
    bool dialog, sys_open, bar, window;
    MouseButton button;
    bool in_frame;
    const char* got;
    int32_t mode_after = 0;  // 0: the mode stays
  } cases[] = {
      {"the dialog takes a press", 16, 0, true, true, true, true, platform::kMouseLeft, false, "dialog"},
      {"a right press on the dialog goes nowhere", 16, 0, true, true, true, true, platform::kMouseRight, false, ""},
      {"the dialog over the configuration screen", 15, 0, true, false, false, true, platform::kMouseLeft, false, "dialog"},
      {"the dialog during a frame", 16, 0, true, false, true, true, platform::kMouseLeft, true, "dialog"},
      {"the title's right press ends a movie only", 2, 1, false, true, true, true, platform::kMouseRight, false, ""},
      {"the title's left press", 2, 1, false, true, true, true, platform::kMouseLeft, false, "sys"},
      {"the event viewer takes every press", 12, 0, false, true, true, true, platform::kMouseLeft, false, "", 8},
      {"the event viewer during a frame", 12, 0, false, true, true, true, platform::kMouseLeft, true, "", 8},
      {"the configuration screen", 15, 0, false, true, true, true, platform::kMouseLeft, false, "config"},
      {"the configuration screen during a frame", 15, 0, false, true, true, true, platform::kMouseLeft, true, "config"},
      {"the configuration screen does not cancel", 15, 0, false, true, true, true, platform::kMouseRight, false, ""},
      {"dropped during a frame", 6, 0, false, true, true, true, platform::kMouseLeft, true, ""},
      {"the extras list", 8, 0, false, true, true, true, platform::kMouseLeft, false, ""},
      {"the system menu before the bar", 6, 0, false, true, true, true, platform::kMouseLeft, false, "sys"},
      {"the system menu's cancel", 6, 0, false, true, true, true, platform::kMouseRight, false, "sys"},
      {"the bar in the game", 6, 0, false, false, true, false, platform::kMouseLeft, false, "bar"},
      {"the bar over the window", 19, 0, false, false, true, true, platform::kMouseLeft, false, "bar"},
      {"no bar without the window outside the game", 19, 0, false, false, true, false, platform::kMouseLeft, false, "player"},
      {"the player", 6, 0, false, false, false, true, platform::kMouseLeft, false, "player"},
      {"the player's right press", 6, 0, false, false, false, true, platform::kMouseRight, false, "player"},
      {"the player's middle press", 6, 0, false, false, false, true, platform::kMouseMiddle, false, "player"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game g;
    Receivers r(g);
    r.Arrange(c.mode, c.dialog, c.sys_open, c.window);
    g.form.SubMode = c.sub;
    g.form.WinMenu->Enabled = c.bar;
    r.Ready();
    g.form.InFrameStep = c.in_frame;
    g.form.FormMouseDown(&g.form, c.button, platform::button_shift(c.button), 400, 300);
    g.form.InFrameStep = false;
    EXPECT_EQ(r.Got(), c.got);
    // The viewer, showing no picture, ends at its first press.
    EXPECT_EQ(g.form.Mode, c.mode_after ? c.mode_after : c.mode);
  }
}

// Presses before the window is shown, and the staff roll's right press that ends it when
// the settings allow it, also during a frame, where other presses are dropped.
TEST(ShellInput, PressesOfTheStaffRollAndBeforeTheWindow) {
  struct Case {
    const char* name;
    bool skip;
    MouseButton button;
    bool in_frame;
    const char* got;
    int32_t sub_after;
  } cases[] = {
      {"skipped by a right press", true, platform::kMouseRight, false, "", 99},
      {"skipped during a frame", true, platform::kMouseRight, true, "", 99},
      {"not skipped", false, platform::kMouseRight, false, "sys", 2},
      {"a left press", true, platform::kMouseLeft, false, "sys", 2},
      {"a left press during a frame", true, platform::kMouseLeft, true, "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game g;
    Receivers r(g);
    g.form.OpenSysMenu();
    g.form.Mode = TMainForm::kModeStaffRoll;
    g.form.SubMode = 2;
    g.form.SysFile.Bytes[tagSYSFILE::kStaffRollSkip] = c.skip;
    r.Ready();
    g.form.InFrameStep = c.in_frame;
    g.form.FormMouseDown(&g.form, c.button, 0, 400, 300);
    g.form.InFrameStep = false;
    EXPECT_EQ(r.Got(), c.got);
    EXPECT_EQ(g.form.SubMode, c.sub_after);
  }
  Game g;
  Receivers r(g);
  g.form.NotShown = true;
  r.Ready();
  g.form.FormMouseDown(&g.form, platform::kMouseLeft, platform::kShiftLeft, kBX, kBY);
  EXPECT_EQ(r.Got(), "");
}

// During the opening movie Alt+Enter does nothing, a left press goes on as at any time, and
// a right press ends the movie and nothing else, also during a frame.
TEST(ShellInput, TheOpeningMovie) {
  ShellFixture f;
  ASSERT_TRUE(platform::write_whole_file(f.game.File("relumo_op.mpg"), "movie", 5));
  f.movies.script = std::vector<platform::SampleUpdate>(100, platform::SampleUpdate::NewFrame);
  TMainForm& form = f.Show();
  f.Frames(2);
  ASSERT_TRUE(form.Box->MoviePlaying);
  ASSERT_EQ(form.SubMode, 1);
  uint32_t before = f.clock.NowMs();
  f.window.PressKey(platform::kKeyReturn, platform::kShiftAlt);
  EXPECT_FALSE(form.FullScreen);
  EXPECT_FALSE(f.window.fullscreen);
  EXPECT_EQ(f.clock.NowMs(), before);

  form.FormMouseDown(&form, platform::kMouseLeft, platform::kShiftLeft, 400, 300);
  EXPECT_TRUE(form.Box->MoviePlaying);
  EXPECT_TRUE(form.Player->ClickPending);
  form.Player->ClickPending = false;
  form.InFrameStep = true;
  form.FormMouseDown(&form, platform::kMouseRight, platform::kShiftRight, 400, 300);
  form.InFrameStep = false;
  EXPECT_FALSE(form.Box->MoviePlaying);
  EXPECT_FALSE(form.Player->ClickPending);
  EXPECT_EQ(f.movies.live_streams, 0);
  f.Frames(1);
  EXPECT_EQ(form.SubMode, 2);
}

// Who receives a move. Nobody but the first takes it, and a menu that changed asks for a
// redraw.
TEST(ShellInput, MoveRouting) {
  struct Case {
    const char* name;
    int32_t mode;
    bool dialog, history, sys_open, window;
    int32_t x, y;
    const char* got;  // menus whose focus moved, then the player
  } cases[] = {
      {"the dialog", 16, true, false, true, true, kAX, kAY, "dialog"},
      {"the dialog, off its buttons", 16, true, false, true, true, kBX, kBY, ""},
      {"the dialog over the configuration screen", 15, true, false, false, true, kAX, kAY, "dialog"},
      {"the backlog: the player only", 6, false, true, true, true, kBX, kBY, "player"},
      {"the configuration screen", 15, false, false, true, true, kAX, kAY, "config"},
      {"the configuration screen, off its buttons", 15, false, false, true, true, kBX, kBY, ""},
      {"the player, then the bar", 6, false, false, true, true, kBX, kBY, "bar player"},
      {"the player, the bar unchanged, the system menu", 6, false, false, true, true, kAX, kAY, "sys player"},
      {"no bar without the window", 6, false, false, false, false, kBX, kBY, "player"},
      {"no system menu while it is off", 6, false, false, false, true, kAX, kAY, "player"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game g;
    Receivers r(g);
    r.Arrange(c.mode, c.dialog, c.sys_open, c.window);
    g.p.HistoryOpen = c.history;
    g.form.WinMenu->Enabled = true;
    r.Ready();
    for (TMenuMan* m : {g.form.ConfigMenu.get(), g.form.SysMenu.get(), g.form.WinMenu.get(), g.form.DialogMenu.get()})
      if (m) m->FocusIndex = -1;
    g.p.MovePending = false;
    g.p.RedrawRequest = false;
    g.form.FormMouseMove(&g.form, 0, c.x, c.y);
    g.p.HistoryOpen = false;
    std::string got;
    auto add = [&](const char* name) { got += got.empty() ? name : std::string(" ") + name; };
    if (g.form.DialogMenu && g.form.DialogMenu->FocusIndex >= 0) add("dialog");
    if (g.form.ConfigMenu->FocusIndex >= 0) add("config");
    if (g.form.WinMenu->FocusIndex >= 0) add("bar");
    if (g.form.SysMenu->FocusIndex >= 0) add("sys");
    if (g.p.MovePending) add("player");
    EXPECT_EQ(got, c.got);
    bool menu_changed = !got.empty() && got != "player";
    EXPECT_EQ(g.p.RedrawRequest, menu_changed);
    EXPECT_EQ(g.form.LastMouseX, c.x);
    EXPECT_EQ(g.form.LastMouseY, c.y);
  }
}

// A move to the last position changes nothing, not even the stored shift state.
TEST(ShellInput, MoveToTheSamePlace) {
  Game g;
  g.form.FormMouseMove(&g.form, platform::kShiftShift, kBX, kBY);
  EXPECT_EQ(g.form.LastShift, platform::kShiftShift);
  g.p.MovePending = false;
  g.form.FormMouseMove(&g.form, platform::kShiftCtrl | platform::kShiftLeft, kBX, kBY);
  EXPECT_EQ(g.form.LastShift, platform::kShiftShift);
  EXPECT_FALSE(g.p.MovePending);
  g.form.FormMouseMove(&g.form, platform::kShiftCtrl, kBX + 1, kBY);
  EXPECT_EQ(g.form.LastShift, platform::kShiftCtrl);
  EXPECT_TRUE(g.p.MovePending);
}

// Releases reach the player (its backlog's scroll bar ends a drag) in every mode but the
// configuration screen's, where they reach nobody.
TEST(ShellInput, Releases) {
  for (int32_t mode : {TMainForm::kModeGame, TMainForm::kModeDialog, TMainForm::kModeConfig}) {
    SCOPED_TRACE(mode);
    Game g;
    TMenuMan& bar = *g.p.ScrollBarMenu;
    g.p.HistoryOpen = true;
    bar.DragItem = bar.Items[0].get();
    g.form.Mode = mode;
    g.form.Window.Events.OnMouseUp(platform::kMouseLeft, 0, 10, 10);
    EXPECT_EQ(bar.DragItem == nullptr, mode != TMainForm::kModeConfig);
    g.p.HistoryOpen = false;
  }
}

// A step of the wheel is handled whether or not there is a player; down advances the text.
TEST(ShellInput, Wheel) {
  Game g;
  g.Frames(40);
  ASSERT_EQ(g.p.WaitState, TScnPlay::kWaitClick);
  g.f.window.TurnWheel(120);
  EXPECT_EQ(g.p.WaitState, TScnPlay::kWaitClick);
  g.f.window.TurnWheel(-120);
  EXPECT_NE(g.p.WaitState, TScnPlay::kWaitClick);

  g.form.Player.reset();
  for (bool down : {true, false}) {
    bool handled = false;
    if (down)
      g.form.FormMouseWheelDown(&g.form, 0, 0, 0, handled);
    else
      g.form.FormMouseWheelUp(&g.form, 0, 0, 0, handled);
    EXPECT_TRUE(handled);
  }
}

// A start that ended early leaves no player and no menus: every handler does nothing.
TEST(ShellInput, WithoutPlayerOrMenus) {
  GameFiles files;
  files.data_archive = false;
  ShellFixture f(files);
  TMainForm& form = f.Start();
  ASSERT_FALSE(form.Player);
  platform::FormEvents& e = f.window.Events;
  uint16_t key = platform::kKeyReturn;
  bool handled = false;
  for (int32_t mode : {TMainForm::kModeGame, TMainForm::kModeConfig, TMainForm::kModeExtrasList}) {
    form.Mode = mode;
    form.FormMouseDown(&form, platform::kMouseLeft, platform::kShiftLeft, 10, 10);
    form.FormMouseDown(&form, platform::kMouseRight, platform::kShiftRight, 10, 10);
    e.OnMouseMove(0, 20 + mode, 20);
    e.OnMouseUp(platform::kMouseLeft, 0, 20, 20);
    e.OnKeyDown(key, 0);
    e.OnKeyUp(key, 0);
    e.OnMouseWheelDown(0, 0, 0, handled);
    e.OnDeactivate();
  }
  EXPECT_EQ(form.LastMouseX, 20 + TMainForm::kModeExtrasList);
}

// No menu takes the keyboard: a key reaches the player under the system menu, a dialog and
// the configuration screen alike (Return passes the click wait behind them).
TEST(ShellInput, KeysReachThePlayerUnderEveryScreen) {
  struct Case {
    const char* name;
    int32_t item;  // of the system menu, -1 for none
    int32_t mode;
  } cases[] = {
      {"the system menu", -1, TMainForm::kModeGame},
      {"the exit dialog", 4, TMainForm::kModeDialog},
      {"the configuration screen", 2, TMainForm::kModeConfig},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game g;
    g.Frames(40);
    ASSERT_EQ(g.p.WaitState, TScnPlay::kWaitClick);
    g.form.OpenSysMenu();
    if (c.item >= 0) g.ClickSysItem(c.item);
    ASSERT_EQ(g.form.Mode, c.mode);
    ASSERT_TRUE(g.p.Paused);
    g.f.window.PressKey(platform::kKeyReturn);
    EXPECT_EQ(g.p.WaitState, TScnPlay::kWaitRun);
  }
}

// Alt+Enter switches between window and full screen, shows the switch and then pauses for
// a second; without Alt, Enter does neither.
TEST(ShellInput, AltEnter) {
  Game g;
  platform::FakeFormWindow& w = g.f.window;
  uint32_t before = g.f.clock.NowMs();
  w.PressKey(platform::kKeyReturn, 0);
  EXPECT_FALSE(g.form.FullScreen);
  EXPECT_EQ(g.f.clock.NowMs(), before);
  for (bool full : {true, false}) {
    SCOPED_TRACE(full ? "to full screen" : "back");
    int flushes = w.flushes;
    before = g.f.clock.NowMs();
    w.PressKey(platform::kKeyReturn, platform::kShiftAlt);
    EXPECT_EQ(g.form.FullScreen, full);
    EXPECT_EQ(w.fullscreen, full);
    EXPECT_EQ(w.flushes, flushes + 1);
    EXPECT_EQ(g.f.clock.NowMs() - before, 1000u);
  }
}

// A held Ctrl key advances the corner page wait once at its press and once at every repeat
// of the window; the repeat ends when the focus goes.
TEST(ShellInput, CtrlRepeatOnTheCornerPageWait) {
  GameFiles files;
  files.scenario = u8(u8R"(
file "R_zizid"
  window "イベント"
  .cornerwait
  reg + 1 1
  .cornerwait
  reg + 1 1
  .cornerwait
  reg + 1 1
  .cornerwait
  reg + 1 1
  .cornerwait
)");
  Game g(files);
  g.p.SetSkipRead(false);
  g.Frames(2);
  ASSERT_EQ(g.p.WaitState, TScnPlay::kWaitCornerPage);
  platform::FakeFormWindow& w = g.f.window;
  w.PressKey(platform::kKeyControl, platform::kShiftCtrl);
  g.Frames(1);
  EXPECT_EQ(g.p.Registers[1], 1);
  EXPECT_EQ(g.p.WaitState, TScnPlay::kWaitCornerPage);
  // Skipping, the frames between repeats pass no corner wait of their own.
  g.Frames(5);
  EXPECT_EQ(g.p.Registers[1], 1);
  for (int16_t n = 2; n <= 3; ++n) {
    ASSERT_TRUE(w.ElapseRepeatTimer());
    g.Frames(1);
    EXPECT_EQ(g.p.Registers[1], n);
  }
  w.LoseFocus();
  EXPECT_FALSE(w.ElapseRepeatTimer());
  g.Frames(5);
  EXPECT_EQ(g.p.Registers[1], 3);
  // Losing the focus ended the skip that the held key started.
  EXPECT_FALSE(g.p.ManualSkip);
}

}  // namespace
}  // namespace shell_test
