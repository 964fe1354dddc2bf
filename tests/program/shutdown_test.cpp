// Shut-down: the close question, the end of the scenario, the display restored before the
// settings are written, and the engine destroyed after the loop.
#include <gtest/gtest.h>

#include "platform/file.h"
#include "tests/program/shell_fixture.h"

namespace shell_test {
namespace {

using R = platform::MessageBoxResult;

// A player that runs the default scenario, with Ctrl skip on.
void run_skipping(TMainForm& form) {
  form.StartScenario("R_zizid");
  form.Player->Step(true);
  form.Player->SetSkip(true);
  ASSERT_TRUE(form.Player->ManualSkip);
}

// The window's close: a question unless the user already confirmed, none while the staff
// roll runs, which refuses; skip switched off in every case but the running roll. Once the
// roll is over its mode closes like any other (the scenario's end comes there).
TEST(ShellShutdown, CloseQuery) {
  struct Case {
    const char* name;
    int32_t mode;
    int32_t sub_mode;
    bool confirmed;
    std::vector<R> answers;
    bool closes;
    size_t questions;
  } cases[] = {
      {"OK closes", TMainForm::kModeGame, 0, false, {R::Ok}, true, 1},
      {"Cancel keeps the game", TMainForm::kModeGame, 0, false, {R::Cancel}, false, 1},
      {"an exit already confirmed asks nothing", TMainForm::kModeGame, 0, true, {}, true, 0},
      {"the title asks too", TMainForm::kModeTitle, 0, false, {R::Ok}, true, 1},
      {"the staff roll refuses without a question", TMainForm::kModeStaffRoll, TMainForm::kRollRunning, true, {},
       false, 0},
      {"so does its start", TMainForm::kModeStaffRoll, TMainForm::kRollStart, false, {}, false, 0},
      {"and its skip", TMainForm::kModeStaffRoll, TMainForm::kRollSkip, true, {}, false, 0},
      {"the roll over, a confirmed exit closes", TMainForm::kModeStaffRoll, TMainForm::kRollIdle, true, {}, true, 0},
      {"the roll over, the question is asked", TMainForm::kModeStaffRoll, TMainForm::kRollIdle, false, {R::Ok}, true,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShellFixture f;
    TMainForm& form = f.Show();
    run_skipping(form);
    form.Mode = c.mode;
    form.SubMode = c.sub_mode;
    form.ExitConfirmed = c.confirmed;
    f.boxes.answers = c.answers;
    form.Window.Close();
    EXPECT_EQ(f.window.Closed(), c.closes);
    EXPECT_EQ(f.app.terminated, c.closes);
    ASSERT_EQ(f.boxes.shown.size(), c.questions);
    if (c.questions) {
      EXPECT_EQ(f.boxes.shown[0].text, "ゲームを終了します。");
      EXPECT_EQ(f.boxes.shown[0].caption, TMainForm::kCaption);
      EXPECT_EQ(f.boxes.shown[0].kind, platform::MessageBoxKind::OkCancel);
    }
    EXPECT_EQ(platform::file_exists(TMainForm::kSettingsPath), c.closes);
    const bool refused = c.mode == TMainForm::kModeStaffRoll && c.sub_mode != TMainForm::kRollIdle;
    EXPECT_EQ(form.Player->ManualSkip, refused);
    if (refused) {
      EXPECT_FALSE(form.ExitConfirmed);
    }
  }
}

// The menu bar's exit goes through the same question.
TEST(ShellShutdown, ExitItem) {
  ShellFixture f;
  TMainForm& form = f.Show();
  f.boxes.answers = {R::Cancel};
  form.ExitItem->Click();
  EXPECT_FALSE(f.window.Closed());
  EXPECT_EQ(f.BoxTexts(), std::vector<std::string>{"ゲームを終了します。"});
  form.ExitItem->Click();
  EXPECT_TRUE(f.window.Closed());
}

// Closed from full screen: the display's mode comes back, while the settings keep the
// full-screen setting for the next start and the window is left alone.
TEST(ShellShutdown, CloseFromFullScreen) {
  ShellFixture f;
  TMainForm& form = f.Show();
  form.EnterFullScreen();
  ASSERT_TRUE(f.desktop.ModeSet());
  ASSERT_TRUE(f.window.fullscreen);
  int changes = f.window.fullscreen_changes;
  form.ExitConfirmed = true;
  form.Window.Close();
  EXPECT_FALSE(f.desktop.ModeSet());
  EXPECT_EQ(f.window.fullscreen_changes, changes);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(platform::read_whole_file(TMainForm::kSettingsPath, bytes));
  EXPECT_EQ(bytes[tagSYSFILE::kFullScreen], 1);
}

// The end of the scenario asks "ゲームを終了しますか。": Yes closes without a second question,
// No starts "R_zizid" again without the opening movie.
TEST(ShellShutdown, ScenarioEnd) {
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    ShellFixture f;
    TMainForm& form = f.Show();
    form.StartScenario("R_zizid");
    form.Mode = TMainForm::kModeGame;
    form.SubMode = 5;
    f.boxes.answers = {yes ? R::Yes : R::No};
    // The scenario's end fires the hook that the start set.
    form.Player->Stop();
    ASSERT_EQ(f.boxes.shown.size(), 1u);
    EXPECT_EQ(f.boxes.shown[0].text, "ゲームを終了しますか。");
    EXPECT_EQ(f.boxes.shown[0].kind, platform::MessageBoxKind::YesNo);
    EXPECT_FALSE(form.Player->OnEnd);
    EXPECT_EQ(f.window.Closed(), yes);
    EXPECT_EQ(form.ExitConfirmed, yes);
    if (!yes) {
      EXPECT_EQ(form.Mode, TMainForm::kModeTitle);
      EXPECT_EQ(form.SubMode, 2);
    } else {
      EXPECT_EQ(form.SubMode, 0);
    }
  }
}

// FormDestroy after the loop: a playing movie closed, the sound library ended, the menus,
// the player and the compositor deleted.
TEST(ShellShutdown, Destroy) {
  ShellFixture f;
  TMainForm& form = f.Show();
  form.ExitConfirmed = true;
  form.Window.Close();
  sonaru_fake::Reset();
  uint32_t before = f.clock.NowMs();
  form.FormDestroy(&form);
  EXPECT_EQ(f.SoundCalls(), std::vector<std::string>{"SN_Close()"});
  EXPECT_FALSE(form.SysMenu || form.WinMenu || form.SysMenuArt || form.SysMenuBase);
  EXPECT_FALSE(form.Player || form.Box);
  EXPECT_EQ(form.StoreUnit, nullptr);
  EXPECT_EQ(f.clock.NowMs() - before, 210u);
}

}  // namespace
}  // namespace shell_test
