// The in-game button bar and the shell's answers to the scenario player's hooks.
#include <gtest/gtest.h>

#include "platform/file.h"
#include "tests/program/shell_fixture.h"

namespace shell_test {
namespace {

// A started game whose player shows the given layout's window, in mode 6.
struct BarFixture {
  ShellFixture f;
  TMainForm& form = f.Show();
  TScnPlay& p = *form.Player;
  TMenuMan& bar = *form.WinMenu;

  BarFixture() {
    f.Frames(3);
    form.Mode = TMainForm::kModeGame;
  }
  void Layout(const char* name) { p.CurrentLayout = form.Box->FindTextLayout(name); }
};

// The window hooks act only for the layout "イベント"; showing the bar also needs mode 6, and
// the window-change hook stands still while the player is paused.
TEST(ShellButtonBar, WindowHooks) {
  struct Case {
    const char* layout;
    int32_t mode;
    bool paused;
  } cases[] = {
      {"イベント", TMainForm::kModeGame, false}, {"イベント", TMainForm::kModeGame, true},
      {"イベント", TMainForm::kModeTitle, false}, {"ノベル", TMainForm::kModeGame, false},
      {"ノベル", TMainForm::kModeTitle, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " mode " + std::to_string(c.mode) + (c.paused ? " paused" : ""));
    BarFixture b;
    b.Layout(c.layout);
    b.form.Mode = c.mode;
    b.p.Paused = c.paused;
    bool bar_layout = std::string(c.layout) == "イベント";

    // Shown: the bar comes up, unlocked, with the button under the pointer lit.
    b.bar.Enabled = false;
    b.bar.SetLocked(true);
    b.form.LastMouseX = kBarX + 5;
    b.form.LastMouseY = kBarY + 5;
    b.p.RedrawRequest = false;
    bool shows = c.mode == TMainForm::kModeGame && bar_layout;
    EXPECT_EQ(b.form.ScnWindowShow(true), shows);
    EXPECT_EQ(b.bar.Enabled, shows);
    EXPECT_EQ(b.bar.Locked, !shows);
    EXPECT_EQ(b.bar.FocusIndex, shows ? 0 : -1);
    EXPECT_EQ(b.p.RedrawRequest, shows);
    // Hidden: the bar goes, in mode 6 whatever the layout.
    b.bar.Enabled = true;
    EXPECT_FALSE(b.form.ScnWindowShow(false));
    EXPECT_EQ(b.bar.Enabled, c.mode != TMainForm::kModeGame);

    // A window change mirrors skip and auto mode, and the window's visibility.
    bool changes = bar_layout && !c.paused;
    b.bar.Enabled = true;
    b.p.ManualSkip = true;
    b.p.AutoMode = true;
    b.p.WindowShown = false;
    b.form.ScnWindowChange(b.form.Player.get());
    EXPECT_EQ(b.bar.GetItemChecked(3), changes);
    EXPECT_EQ(b.bar.GetItemChecked(4), changes);
    EXPECT_EQ(b.bar.Enabled, !changes);

    // The drawn window: the same marks, and the bar composed over the picture without it.
    b.bar.SetItemChecked(3, false);
    b.bar.SetItemChecked(4, false);
    b.bar.BackUnit = nullptr;
    b.p.WindowShown = true;
    b.form.ScnWindowDraw(b.form.Player.get());
    EXPECT_EQ(b.bar.GetItemChecked(3), bar_layout);
    EXPECT_EQ(b.bar.BackUnit, bar_layout ? b.p.BgUnit : nullptr);

    // The scenario asks for the menu, then withholds it.
    b.bar.Enabled = false;
    b.p.Frameless = false;
    EXPECT_EQ(b.form.ScnMenuShow(true), !changes);
    EXPECT_EQ(b.bar.Enabled, changes);
    b.bar.Enabled = true;
    EXPECT_TRUE(b.form.ScnMenuShow(false));
    EXPECT_EQ(b.bar.Enabled, !changes);
  }
}

// A frameless layout gets no bar when the scenario asks for it.
TEST(ShellButtonBar, MenuShowInAFramelessLayout) {
  BarFixture b;
  b.Layout("イベント");
  b.p.Frameless = true;
  b.bar.Enabled = false;
  EXPECT_FALSE(b.form.ScnMenuShow(true));
  EXPECT_FALSE(b.bar.Enabled);
}

// Closing the backlog brings the bar back, also with the window hidden and in any layout.
TEST(ShellButtonBar, BacklogClosed) {
  BarFixture b;
  b.Layout("ノベル");
  b.p.WindowShown = false;
  b.bar.Enabled = false;
  b.p.RedrawRequest = false;
  b.form.ScnHistoryClose(b.form.Player.get());
  EXPECT_TRUE(b.bar.Enabled);
  EXPECT_TRUE(b.p.RedrawRequest);
}

// The buttons: skip follows its toggle, the first auto button its toggle, the second one
// always switches auto mode off; the backlog opens and closes.
TEST(ShellButtonBar, Buttons) {
  BarFixture b;
  ASSERT_TRUE(b.p.Running);
  b.bar.SetItemChecked(3, true);
  b.form.WinMenuSelect(nullptr, 3);
  EXPECT_TRUE(b.p.ManualSkip);
  b.bar.SetItemChecked(3, false);
  b.form.WinMenuSelect(nullptr, 3);
  EXPECT_FALSE(b.p.ManualSkip);
  b.bar.SetItemChecked(4, true);
  b.form.WinMenuSelect(nullptr, 4);
  EXPECT_TRUE(b.p.AutoMode);
  b.p.RedrawRequest = false;
  b.form.WinMenuSelect(nullptr, 6);
  EXPECT_FALSE(b.p.AutoMode);
  EXPECT_TRUE(b.p.RedrawRequest);
  b.p.AutoMode = true;
  b.form.WinMenuSelect(nullptr, 6);
  EXPECT_FALSE(b.p.AutoMode);
  // The backlog holds the typed line once its page has been read.
  b.f.Frames(60);
  b.p.MouseDown(0, 0, 100, 100);
  b.f.Frames(60);
  b.form.WinMenuSelect(nullptr, 2);
  EXPECT_TRUE(b.p.HistoryOpen);
  b.form.WinMenuSelect(nullptr, 2);
  EXPECT_FALSE(b.p.HistoryOpen);
  // A cancel and a click beside the items do nothing.
  b.form.WinMenuSelect(nullptr, 99);
  b.form.WinMenuSelect(nullptr, 100);
  EXPECT_TRUE(b.f.boxes.shown.empty());
}

// The quick save writes its file and brings the load button on; the quick load stops the
// game without the end question and resumes it where it was saved.
TEST(ShellButtonBar, QuickSaveAndLoad) {
  BarFixture b;
  ASSERT_FALSE(b.bar.Items[1]->Enabled);
  b.f.Frames(60);
  ASSERT_EQ(b.p.WaitState, TScnPlay::kWaitClick);
  const int32_t saved_pos = b.p.ScriptPos;
  b.form.WinMenuSelect(nullptr, 0);
  EXPECT_TRUE(b.bar.Items[1]->Enabled);
  ASSERT_TRUE(platform::file_exists(TMainForm::kQuickSavePath));
  EXPECT_TRUE(b.p.CheckSaveFile(TMainForm::kQuickSavePath));
  // On to the next page, then back.
  b.p.MouseDown(0, 0, 100, 100);
  b.f.Frames(60);
  ASSERT_NE(b.p.ScriptPos, saved_pos);
  b.form.Mode = TMainForm::kModeTitle;
  b.form.WinMenuSelect(nullptr, 1);
  EXPECT_TRUE(b.f.boxes.shown.empty());
  EXPECT_EQ(b.form.Mode, TMainForm::kModeGame);
  EXPECT_TRUE(b.p.Running);
  EXPECT_TRUE(b.p.OnEnd);
  EXPECT_EQ(b.p.ScriptPos, saved_pos);
  EXPECT_EQ(b.p.WaitState, TScnPlay::kWaitClick);
}

// A quick save that vanished or that the player refuses leaves the game as it was.
TEST(ShellButtonBar, QuickLoadOfARefusedFile) {
  for (bool present : {false, true}) {
    SCOPED_TRACE(present ? "a refused file" : "no file");
    BarFixture b;
    b.f.Frames(60);
    if (present) {
      std::vector<uint8_t> junk(4096, 0x5A);
      ASSERT_TRUE(platform::write_whole_file(TMainForm::kQuickSavePath, junk.data(), junk.size()));
    }
    const int32_t pos = b.p.ScriptPos, state = b.p.WaitState;
    b.form.WinMenuSelect(nullptr, 1);
    EXPECT_TRUE(b.p.Running);
    EXPECT_TRUE(b.p.OnEnd);
    EXPECT_EQ(b.p.ScriptPos, pos);
    EXPECT_EQ(b.p.WaitState, state);
    EXPECT_TRUE(b.f.boxes.shown.empty());
  }
}

// The hooks that only answer: presenting a redraw copies the screen's changed rectangle to
// the window.
TEST(ShellButtonBar, Answers) {
  BarFixture b;
  EXPECT_EQ(b.form.ScnCommand("SetDate"), 0);
  EXPECT_EQ(b.form.ScnFileChange("R_zizid"), 0);
  EXPECT_TRUE(b.form.ScnReadSkipCancel());
  b.form.Box->Screen->ResetDirty();
  b.form.Box->Screen->AddDirtyBox(0, 0, 800, 600);
  b.f.window.canvas.copies.clear();
  b.form.ScnRedraw(b.form.Player.get());
  ASSERT_EQ(b.f.window.canvas.copies.size(), 1u);
  EXPECT_EQ(b.f.window.canvas.copies[0].w, 800);
  b.form.ScnRedraw(b.form.Player.get());
  EXPECT_EQ(b.f.window.canvas.copies.size(), 1u);
}

}  // namespace
}  // namespace shell_test
