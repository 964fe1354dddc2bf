// Input in a real window, given through the X server as a user gives it: a right click ends
// the opening movie, clicks take the sample's title and advance its first page, the bar's
// last button opens the system menu and a right click takes it away again, and Alt+Enter
// switches to full screen and back.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "tests/support/window/sample_window.h"
#include "tests/support/temp_dir.h"

namespace window_test {
namespace {

#define START_SAMPLE(s) \
  SampleWindow s;       \
  ASSERT_TRUE(s.Ok()) << s.Error()

// The title's START, then a click that advances the first page: its second line appears.
// The bar's last button opens the system menu over the page; a right click takes it away
// and gives back the pixels it covered.
TEST(ShellWindowInput, ClicksAndTheSystemMenu) {
  START_SAMPLE(s);
  ASSERT_TRUE(s.SkipToTitle()) << s.Error();
  s.Click(demo::kTitleStart.CentreX(), demo::kTitleStart.CentreY());

  const demo::Box line1 = window_line(0), line2 = window_line(1);
  // The first line typed whole: its ink no longer grows.
  Screenshot before = s.WaitTyped(line1);
  before.Save(testing_support::TestOutputDir() + "/shell_input_first_line.png");
  ASSERT_GT(s.Count(before, line1, light), 100) << s.Error();
  ASSERT_EQ(s.Count(before, line2, light), 0);

  s.Click(demo::kNeutralX, demo::kNeutralY);
  Screenshot after = s.Wait([&](const Screenshot& shot) { return s.Count(shot, line2, light) > 100; });
  after.Save(testing_support::TestOutputDir() + "/shell_input_second_line.png");
  EXPECT_GT(s.Count(after, line2, light), 100) << s.Error();

  // The system menu: its panel over the picture, then gone with the picture as it was.
  MovePointer(s.X(), s.W(), demo::bar_button(demo::kBarSystem).CentreX(), s.Bar() + demo::bar_button(demo::kBarSystem).CentreY());
  SleepMs(300);
  std::vector<uint32_t> under = s.Pixels(s.Wait([](const Screenshot&) { return true; }), demo::kSystemPanel);
  ClickButton(s.X(), 1);
  Screenshot menu = s.Wait([&](const Screenshot& shot) { return s.Pixels(shot, demo::kSystemPanel) != under; });
  menu.Save(testing_support::TestOutputDir() + "/shell_input_system_menu.png");
  ASSERT_NE(s.Pixels(menu, demo::kSystemPanel), under) << s.Error();
  s.Click(demo::kNeutralX, demo::kNeutralY, 3);
  Screenshot closed = s.Wait([&](const Screenshot& shot) { return s.Pixels(shot, demo::kSystemPanel) == under; });
  closed.Save(testing_support::TestOutputDir() + "/shell_input_system_menu_closed.png");
  EXPECT_EQ(s.Pixels(closed, demo::kSystemPanel), under);
  EXPECT_TRUE(s.Run().Game().Running());
}

// Alt+Enter: the window covers the screen without its menu bar; again, and it is an
// 800 x 600 window once more (the menu bar stays away).
TEST(ShellWindowInput, AltEnterSwitchesFullScreen) {
  START_SAMPLE(s);
  ASSERT_TRUE(s.SkipToTitle()) << s.Error();
  PressKeys(s.X(), {XK_Alt_L, XK_Return});
  Geometry full = WaitGeometry(s.X(), s.W(), [](const Geometry& g) { return g.width == 1280 && g.height == 800; });
  EXPECT_EQ(full.x, 0);
  EXPECT_EQ(full.y, 0);
  EXPECT_EQ(full.width, 1280);
  EXPECT_EQ(full.height, 800) << s.Error();
  PressKeys(s.X(), {XK_Alt_L, XK_Return});
  Geometry back = WaitGeometry(s.X(), s.W(), [](const Geometry& g) { return g.width == 800 && g.height == 600; });
  EXPECT_EQ(back.width, 800);
  EXPECT_EQ(back.height, 600) << s.Error();
  EXPECT_EQ(back.x, (1280 - 800) / 2);
  EXPECT_TRUE(s.Run().Game().Running());
}

}  // namespace
}  // namespace window_test
