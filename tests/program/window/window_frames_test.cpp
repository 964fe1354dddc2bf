// The frame loop in a real window: the opening movie into the window, the first page typed
// after it, and the start in full screen with the picture scaled between black bars.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/window/x_session.h"
#include "tests/support/temp_dir.h"

namespace window_test {
namespace {

uint32_t red(uint32_t p) { return p >> 16 & 255; }
uint32_t green(uint32_t p) { return p >> 8 & 255; }
uint32_t blue(uint32_t p) { return p & 255; }

// The sample's title waits for a click on its menu; these runs start its first scene
// instead, so that no input is needed.
bool start_at_first_scene(const std::string& data_dir) { return ReplaceStartFile(data_dir, "  goto \"@S_town\"\n"); }

// The opening movie in the window, then the first page typed into the message window.
TEST(ShellWindowFrames, MovieThenTheFirstPage) {
  GameRun run;
  ASSERT_TRUE(run.Server().Ok()) << run.Server().Error();
  ASSERT_TRUE(run.CopySample());
  ASSERT_TRUE(start_at_first_scene(run.DataDir()));
  run.Start();
  XWindowId w = run.MainWindow();
  ASSERT_NE(w, 0u) << run.Game().Stderr();
  Display* x = run.Server().X();
  Geometry g = WaitGeometry(x, w, [](const Geometry& g) { return g.height > 600; });
  int bar = g.height - 600;
  // Midway through the movie: its evening sky, dark blue above and orange below.
  auto movie = [&](const Screenshot& s) {
    if (s.height != g.height) return false;
    uint32_t top = s.At(400, bar + 5), bottom = s.At(20, bar + 590);
    return blue(top) > red(top) + 30 && red(bottom) > blue(bottom) + 60;
  };
  Screenshot title = WaitCapture(x, w, movie);
  title.Save(testing_support::TestOutputDir() + "/shell_window_movie.png");
  ASSERT_TRUE(movie(title)) << "no movie picture; stderr: " << run.Game().Stderr();
  // Then the first page: light ink in the text area of the message window at (0, 450).
  auto ink = [&](const Screenshot& s) {
    return s.height == g.height &&
           s.Count(12, bar + 476, 700, bar + 580, [](uint32_t p) { return red(p) > 220 && green(p) > 220 && blue(p) > 220; }) > 100;
  };
  Screenshot page = WaitCapture(x, w, ink);
  page.Save(testing_support::TestOutputDir() + "/shell_window_first_page.png");
  EXPECT_TRUE(ink(page)) << run.Game().Stderr();
  EXPECT_FALSE(movie(page));
  EXPECT_TRUE(run.Game().Running());
}

// The full-screen setting: the window covers the screen without its menu bar, the picture
// scaled to the screen's height between black bars.
TEST(ShellWindowFrames, StartsFullScreen) {
  GameRun run(1280, 800);
  ASSERT_TRUE(run.Server().Ok()) << run.Server().Error();
  ASSERT_TRUE(run.CopySample());
  ASSERT_TRUE(start_at_first_scene(run.DataDir()));
  ASSERT_TRUE(WriteFullScreenSettings(run.DataDir()));
  run.Start();
  XWindowId w = run.MainWindow();
  ASSERT_NE(w, 0u) << run.Game().Stderr();
  Display* x = run.Server().X();
  Geometry g = WaitGeometry(x, w, [](const Geometry& g) { return g.width == 1280 && g.height == 800; });
  EXPECT_EQ(g.x, 0);
  EXPECT_EQ(g.y, 0);
  EXPECT_EQ(g.width, 1280);
  EXPECT_EQ(g.height, 800);
  // 800 x 600 scaled to 1067 x 800, 106 columns of black on each side.
  auto shown = [](const Screenshot& s) {
    return s.width == 1280 && s.height == 800 &&
           s.Count(110, 0, 1170, 800, [](uint32_t p) { return p != 0; }) > 1060 * 800 / 2;
  };
  Screenshot s = WaitCapture(x, w, shown);
  s.Save(testing_support::TestOutputDir() + "/shell_window_full_screen.png");
  ASSERT_TRUE(shown(s));
  EXPECT_EQ(s.Count(0, 0, 105, 800, [](uint32_t p) { return p != 0; }), 0);
  EXPECT_EQ(s.Count(1175, 0, 1280, 800, [](uint32_t p) { return p != 0; }), 0);

  // Switching to another program: the first deactivation after the switch is its own and is
  // ignored; the game's own question box takes the focus without counting as one; the next
  // real one returns to the window, centred, without its menu bar.
  XWindowId other = OtherProgramWindow(x);
  Focus(x, w);
  SleepMs(300);
  Focus(x, other);
  SleepMs(300);
  EXPECT_EQ(WindowGeometry(x, w).width, 1280);
  Focus(x, w);
  SleepMs(300);
  SendDelete(x, w);
  XWindowId box = FindOtherWindow(x, GameCaption(), w);
  ASSERT_NE(box, 0u) << run.Game().Stderr();
  Focus(x, box);
  PressKey(x, XK_Escape);
  for (int i = 0; i < 50 && WindowExists(x, box); ++i) SleepMs(20);
  SleepMs(300);
  EXPECT_EQ(WindowGeometry(x, w).width, 1280) << run.Game().Stderr();
  Focus(x, other);
  g = WaitGeometry(x, w, [](const Geometry& g) { return g.width == 800; });
  EXPECT_EQ(g.width, 800);
  EXPECT_EQ(g.height, 600);
  EXPECT_EQ(g.x, (1280 - 800) / 2);
  EXPECT_EQ(g.y, (800 - 600) / 2);
}

}  // namespace
}  // namespace window_test

namespace window_test {
namespace {

// On a monitor at scale 2 the window's picture is drawn at that scale, filling the client
// area's 1600 x 1200 device pixels.
TEST(ShellWindowFrames, ScaleFactorTwo) {
  GameRun run(2000, 1500);
  ASSERT_TRUE(run.Server().Ok()) << run.Server().Error();
  ASSERT_TRUE(run.CopySample());
  run.Env()["GDK_SCALE"] = "2";
  run.Start();
  XWindowId w = run.MainWindow();
  ASSERT_NE(w, 0u) << run.Game().Stderr();
  Display* x = run.Server().X();
  Geometry g = WaitGeometry(x, w, [](const Geometry& g) { return g.width == 1600 && g.height > 1200; });
  ASSERT_EQ(g.width, 1600);
  int bar = g.height - 1200;
  auto lit = [&](const Screenshot& s) {
    return s.height == g.height && s.Count(0, bar, 1600, bar + 1200, [](uint32_t p) { return p != 0; }) > 1600 * 1200 / 2;
  };
  Screenshot s = WaitCapture(x, w, lit);
  s.Save(testing_support::TestOutputDir() + "/shell_window_scale2.png");
  ASSERT_TRUE(lit(s));
  // The last device row and column carry the picture too.
  EXPECT_NE(s.At(1599, bar + 1199), 0u);
  EXPECT_NE(s.At(1599, bar), 0u);
}

}  // namespace
}  // namespace window_test
