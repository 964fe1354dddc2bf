// Window and full screen: the two switches, the small desktop that always runs full screen,
// the deactivation that a switch brings and that is ignored once, and a refused switch.
#include <gtest/gtest.h>

#include "tests/program/shell_fixture.h"

namespace shell_test {
namespace {

// Two switches: the menu bar goes with the first for good, the window covers the monitor
// and comes back centred, and the setting byte follows each switch.
TEST(ShellDisplay, TwoSwitches) {
  ShellFixture f;
  TMainForm& form = f.Show();
  ASSERT_EQ(f.window.menu, form.MainMenu1.get());
  form.EnterFullScreen();
  EXPECT_TRUE(form.FullScreen);
  EXPECT_TRUE(form.DisplayChanging);
  EXPECT_TRUE(f.window.fullscreen);
  EXPECT_EQ(f.window.menu, nullptr);
  EXPECT_EQ(form.SysFile.FullScreen(), 1);
  EXPECT_TRUE(f.desktop.ModeSet());
  EXPECT_EQ(form.ScreenWidth, 800);
  EXPECT_EQ(form.ScreenHeight, 600);
  EXPECT_EQ(f.desktop.tested, (std::vector<platform::FakeDesktop::Size>{{800, 600}}));

  form.LeaveFullScreen();
  EXPECT_FALSE(form.FullScreen);
  EXPECT_FALSE(form.DisplayChanging);
  EXPECT_FALSE(f.window.fullscreen);
  EXPECT_FALSE(f.desktop.ModeSet());
  EXPECT_EQ(f.window.menu, nullptr);
  EXPECT_EQ(form.SysFile.FullScreen(), 0);
  EXPECT_EQ(form.ScreenWidth, 1920);
  EXPECT_EQ(form.DesktopWidth, 1920);
  EXPECT_EQ(form.DesktopHeight, 1080);
  // Centred by the outer size (the fake's border adds 8 x 30), truncating.
  EXPECT_EQ(f.window.left, (1920 - 808) / 2);
  EXPECT_EQ(f.window.top, (1080 - 630) / 2);
  EXPECT_EQ(f.window.fullscreen_changes, 2);
}

// Leaving centres the window on the monitor it is on, whose size the screen reads: the
// monitor's origin plus half the difference of the sizes, wherever that monitor lies.
TEST(ShellDisplay, LeavingCentresOnTheWindowsMonitor) {
  struct Case {
    const char* name;
    int32_t left, top, width, height;  // the monitor
  } cases[] = {
      {"the first monitor", 0, 0, 1920, 1080},
      {"a monitor to the right", 1920, 0, 1280, 1024},
      {"a monitor to the left and lower", -2560, 360, 2560, 1440},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShellFixture f;
    f.desktop.left = c.left;
    f.desktop.top = c.top;
    f.desktop.width = c.width;
    f.desktop.height = c.height;
    TMainForm& form = f.Show();
    form.EnterFullScreen();
    form.LeaveFullScreen();
    ASSERT_FALSE(form.FullScreen);
    // The fake's border makes the window 808 x 630.
    EXPECT_EQ(f.window.left, c.left + (c.width - 808) / 2);
    EXPECT_EQ(f.window.top, c.top + (c.height - 630) / 2);
  }
}

// A display that refuses the mode leaves the window and the setting as they were.
TEST(ShellDisplay, RefusedSwitch) {
  ShellFixture f;
  TMainForm& form = f.Show();
  f.desktop.mode_ok = false;
  form.SysFile.SetFullScreen(0);
  form.EnterFullScreen();
  EXPECT_FALSE(form.FullScreen);
  EXPECT_FALSE(form.DisplayChanging);
  EXPECT_FALSE(f.window.fullscreen);
  EXPECT_EQ(f.window.menu, form.MainMenu1.get());
  EXPECT_EQ(form.SysFile.FullScreen(), 0);
  EXPECT_FALSE(f.desktop.ModeSet());
}

// On a desktop of 800 x 600 leaving goes straight back, and every activation asks for the
// mode again without touching the window.
TEST(ShellDisplay, SmallDesktop) {
  ShellFixture f;
  f.desktop.width = 800;
  f.desktop.height = 600;
  TMainForm& form = f.Show();
  f.Frame();  // the first frame applies the forced setting
  ASSERT_TRUE(form.FullScreen);
  ASSERT_EQ(f.window.fullscreen_changes, 1);
  form.LeaveFullScreen();
  EXPECT_TRUE(form.FullScreen);
  EXPECT_TRUE(f.window.fullscreen);
  EXPECT_EQ(form.SysFile.FullScreen(), 1);
  f.app.Activate();
  f.app.Activate();
  EXPECT_TRUE(form.FullScreen);
  EXPECT_EQ(f.window.fullscreen_changes, 1);
  EXPECT_EQ(f.desktop.tested.size(), 4u);
}

// Switching away from full screen returns to the window, except for the first deactivation
// after a switch, which the switch itself brings; skip goes off in every case. While full
// screen the screen reads 800 x 600, so an activation asks for the mode again rather than
// leaving it, without a switch whose deactivation would have to be ignored.
TEST(ShellDisplay, ActivationAndDeactivation) {
  ShellFixture f;
  TMainForm& form = f.Show();
  f.Frames(3);
  form.Player->SetSkip(true);
  ASSERT_TRUE(form.Player->ManualSkip);
  form.EnterFullScreen();
  int changes = f.window.fullscreen_changes;
  f.app.Deactivate();  // the switch's own
  EXPECT_TRUE(form.FullScreen);
  EXPECT_FALSE(form.DisplayChanging);
  EXPECT_FALSE(form.Player->ManualSkip);
  f.app.Activate();
  EXPECT_TRUE(form.FullScreen);
  EXPECT_FALSE(form.DisplayChanging);
  EXPECT_EQ(f.window.fullscreen_changes, changes);
  f.app.Deactivate();  // a real one
  EXPECT_FALSE(form.FullScreen);
  EXPECT_FALSE(form.DisplayChanging);
  EXPECT_FALSE(f.window.fullscreen);
  EXPECT_EQ(form.SysFile.FullScreen(), 0);
  // After leaving, the next deactivation is a real one too: in the window it does nothing.
  f.app.Deactivate();
  f.app.Activate();
  EXPECT_FALSE(form.FullScreen);
  EXPECT_EQ(f.window.fullscreen_changes, changes + 1);
}

// A start with the full-screen setting enters full screen in its first frame.
TEST(ShellDisplay, StartsFullScreen) {
  ShellFixture f;
  tagSYSFILE sys;
  sys.Reset();
  sys.SetFullScreen(1);
  f.WriteSettings(sys);
  TMainForm& form = f.Show();
  EXPECT_FALSE(f.window.fullscreen);
  f.Frame();
  EXPECT_TRUE(form.FullScreen);
  EXPECT_TRUE(f.window.fullscreen);
  EXPECT_EQ(form.Mode, TMainForm::kModeTitle);
}

}  // namespace
}  // namespace shell_test
