// Input in a real window, given through the X server as a user gives it: a right click ends
// the opening movie, clicks take the sample's title and advance its first page, the bar's
// last button opens the system menu and a right click takes it away again, and Alt+Enter
// switches to full screen and back.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "demo/generator/sample_look.h"
#include "tests/program/window/x_input.h"
#include "tests/program/window/x_session.h"
#include "tests/support/temp_dir.h"

namespace window_test {
namespace {

uint32_t red(uint32_t p) { return p >> 16 & 255; }
uint32_t green(uint32_t p) { return p >> 8 & 255; }
uint32_t blue(uint32_t p) { return p & 255; }

// The sample's system menu panel and its bar's last button (demo/generator/menus.cpp).
constexpr demo::Box kPanel{250, 120, 300, 350};
constexpr demo::Box kSystemButton{348 + 56 * 7, demo::kWindow.y + 5, 52, 20};

// The sample game in its window, focused, with the menu bar's height known; its picture's
// points are given in picture coordinates.
class SampleWindow {
 public:
  SampleWindow() {
    if (!run_.Server().Ok() || !run_.CopySample()) return;
    run_.Start();
    w_ = run_.MainWindow();
    if (!w_) return;
    Geometry g = WaitGeometry(X(), w_, [](const Geometry& g) { return g.width == 800 && g.height > 600; });
    bar_ = g.height - 600;
    Focus(X(), w_);
  }

  bool Ok() const { return w_ != 0 && bar_ > 0; }
  std::string Error() { return run_.Server().Error() + " stderr: " + run_.Game().Stderr(); }
  Display* X() { return run_.Server().X(); }
  XWindowId W() const { return w_; }
  GameRun& Run() { return run_; }
  int Bar() const { return bar_; }

  uint32_t At(const Screenshot& s, int x, int y) const { return s.At(x, bar_ + y); }
  template <class F>
  int Count(const Screenshot& s, const demo::Box& b, F pass) const {
    return s.Count(b.x, bar_ + b.y, b.x + b.w, bar_ + b.y + b.h, pass);
  }
  // The pixels of a box of the picture.
  std::vector<uint32_t> Pixels(const Screenshot& s, const demo::Box& b) const {
    std::vector<uint32_t> out;
    if (s.height < bar_ + b.y + b.h) return out;
    for (int y = b.y; y < b.y + b.h; ++y)
      for (int x = b.x; x < b.x + b.w; ++x) out.push_back(At(s, x, y));
    return out;
  }
  template <class F>
  Screenshot Wait(F pass) {
    return WaitCapture(X(), w_, [&](const Screenshot& s) { return s.height == bar_ + 600 && pass(s); });
  }
  void Click(int x, int y, unsigned button = 1) {
    MovePointer(X(), w_, x, bar_ + y);
    ClickButton(X(), button);
  }

  // Past the opening movie, which a right click ends, to the title's picture.
  bool SkipToTitle() {
    auto movie = [&](const Screenshot& s) {
      uint32_t top = At(s, 400, 5), bottom = At(s, 20, 590);
      return blue(top) > red(top) + 30 && red(bottom) > blue(bottom) + 60;
    };
    auto title = [&](const Screenshot& s) {
      uint32_t p = At(s, 400, 1);
      return red(p) == demo::kTitleTop[0] && green(p) == demo::kTitleTop[1] && blue(p) == demo::kTitleTop[2];
    };
    Screenshot s = Wait([&](const Screenshot& s) { return movie(s) || title(s); });
    if (movie(s)) Click(400, 300, 3);
    return title(Wait(title));
  }

 private:
  GameRun run_;
  XWindowId w_ = 0;
  int bar_ = 0;
};

#define START_SAMPLE(s) \
  SampleWindow s;       \
  ASSERT_TRUE(s.Ok()) << s.Error()

bool light(uint32_t p) { return red(p) > 220 && green(p) > 220 && blue(p) > 220; }

// The title's START, then a click that advances the first page: its second line appears.
// The bar's last button opens the system menu over the page; a right click takes it away
// and gives back the pixels it covered.
TEST(ShellWindowInput, ClicksAndTheSystemMenu) {
  START_SAMPLE(s);
  ASSERT_TRUE(s.SkipToTitle()) << s.Error();
  s.Click(demo::kTitleStart.CentreX(), demo::kTitleStart.CentreY());

  const demo::Box line1{demo::kWindowText.x, demo::kWindowText.y, demo::kWindowText.w, demo::kWindowLinePitch};
  const demo::Box line2{line1.x, line1.y + demo::kWindowLinePitch, line1.w, demo::kWindowLinePitch};
  // The first line typed whole: its ink no longer grows.
  int ink = -1;
  Screenshot before;
  for (int tries = 0; tries < 100; ++tries) {
    before = s.Wait([&](const Screenshot& shot) { return s.Count(shot, line1, light) > 100; });
    int now = s.Count(before, line1, light);
    if (now == ink) break;
    ink = now;
    SleepMs(300);
  }
  before.Save(testing_support::TestOutputDir() + "/shell_input_first_line.png");
  ASSERT_GT(s.Count(before, line1, light), 100) << s.Error();
  ASSERT_EQ(s.Count(before, line2, light), 0);

  s.Click(demo::kNeutralX, demo::kNeutralY);
  Screenshot after = s.Wait([&](const Screenshot& shot) { return s.Count(shot, line2, light) > 100; });
  after.Save(testing_support::TestOutputDir() + "/shell_input_second_line.png");
  EXPECT_GT(s.Count(after, line2, light), 100) << s.Error();

  // The system menu: its panel over the picture, then gone with the picture as it was.
  MovePointer(s.X(), s.W(), kSystemButton.CentreX(), s.Bar() + kSystemButton.CentreY());
  SleepMs(300);
  std::vector<uint32_t> under = s.Pixels(s.Wait([](const Screenshot&) { return true; }), kPanel);
  ClickButton(s.X(), 1);
  Screenshot menu = s.Wait([&](const Screenshot& shot) { return s.Pixels(shot, kPanel) != under; });
  menu.Save(testing_support::TestOutputDir() + "/shell_input_system_menu.png");
  ASSERT_NE(s.Pixels(menu, kPanel), under) << s.Error();
  s.Click(demo::kNeutralX, demo::kNeutralY, 3);
  Screenshot closed = s.Wait([&](const Screenshot& shot) { return s.Pixels(shot, kPanel) == under; });
  closed.Save(testing_support::TestOutputDir() + "/shell_input_system_menu_closed.png");
  EXPECT_EQ(s.Pixels(closed, kPanel), under);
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
