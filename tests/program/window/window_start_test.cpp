// The program in a real window under a private X server: the window, the single instance,
// the close request answered and cancelled, and the start without a display.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "tests/program/game_dir.h"
#include "tests/support/window/x_session.h"
#include "tests/support/temp_dir.h"

namespace window_test {
namespace {

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A started game with its main window, or a failure that says what went wrong.
#define START_GAME(run, window)                                                       \
  ASSERT_TRUE(run.Server().Ok()) << run.Server().Error();                             \
  ASSERT_TRUE(run.CopySample());                                                      \
  run.Start();                                                                        \
  XWindowId window = run.MainWindow();                                                \
  ASSERT_NE(window, 0u) << "no main window; stderr: " << run.Game().Stderr()

// The window: an 800 x 600 client area under the menu bar, showing the game's picture (the
// opening movie comes first).
TEST(ShellWindow, ShowsThePictureUnderTheMenuBar) {
  GameRun run;
  START_GAME(run, w);
  Display* x = run.Server().X();
  Geometry g = WaitGeometry(x, w, [](const Geometry& g) { return g.width == 800 && g.height > 600; });
  ASSERT_EQ(g.width, 800);
  int bar = g.height - 600;
  EXPECT_GT(bar, 10);
  EXPECT_LT(bar, 60);
  auto lit = [&](const Screenshot& s) { return s.Count(0, bar, 800, bar + 600, [](uint32_t p) { return p != 0; }); };
  Screenshot s = WaitCapture(x, w, [&](const Screenshot& s) { return s.height == g.height && lit(s) > 800 * 600 / 2; });
  s.Save(testing_support::TestOutputDir() + "/shell_window_start.png");
  ASSERT_EQ(s.width, 800);
  EXPECT_GT(lit(s), 800 * 600 / 2);
  // The menu bar is drawn by the toolkit, not the game: not the game's black.
  EXPECT_GT(s.Count(0, 0, 800, bar, [](uint32_t p) { return p != 0; }), 800 * bar / 2);
}

// A second start while the game runs ends at once with 1 and shows nothing.
TEST(ShellWindow, SecondStartEndsAtOnce) {
  GameRun run;
  START_GAME(run, w);
  Process second(GameRun::Program(), {run.DataDir()}, run.Env());
  EXPECT_EQ(second.Wait(kWaitMs), 1);
  EXPECT_EQ(FindOtherWindow(run.Server().X(), GameCaption(), w, 500), 0u);
  EXPECT_TRUE(run.Game().Running());
}

// The window manager's close request asks "ゲームを終了します。": OK ends the game with 0 after
// writing the settings file; Cancel keeps it running.
TEST(ShellWindow, CloseRequest) {
  for (bool confirm : {false, true}) {
    SCOPED_TRACE(confirm ? "OK" : "Cancel");
    GameRun run;
    START_GAME(run, w);
    Display* x = run.Server().X();
    Focus(x, w);
    SendDelete(x, w);
    XWindowId box = FindOtherWindow(x, GameCaption(), w);
    ASSERT_NE(box, 0u) << "no question; stderr: " << run.Game().Stderr();
    Focus(x, box);
    PressKey(x, confirm ? XK_Return : XK_Escape);
    std::string settings = run.DataDir() + "/Saves/KESO_zizidX.SAV";
    if (confirm) {
      EXPECT_EQ(run.Game().Wait(kWaitMs), 0) << run.Game().Stderr();
      std::vector<uint8_t> bytes = read_file(settings);
      ASSERT_EQ(bytes.size(), 9728u);
      EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "KESO");
    } else {
      for (int i = 0; i < 50 && WindowExists(x, box); ++i) SleepMs(20);
      EXPECT_FALSE(WindowExists(x, box));
      EXPECT_EQ(run.Game().Wait(1000), -1);
      EXPECT_TRUE(WindowExists(x, w));
      struct stat st;
      EXPECT_NE(::stat(settings.c_str(), &st), 0);
    }
  }
}

// Without a display the program says so in one line and ends with neither 0 nor 1; without
// a lock file it ends with 0 before anything else.
TEST(ShellWindow, StartWithoutDisplayOrLock) {
  testing_support::TempDir runtime, config;
  std::map<std::string, std::string> env = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""},
                                            {"XDG_RUNTIME_DIR", runtime.path()}, {"XDG_CONFIG_HOME", config.path()}};
  Process no_display(GameRun::Program(), {}, env);
  EXPECT_EQ(no_display.Wait(kWaitMs), 2);
  EXPECT_EQ(no_display.Stderr(), "gkeso: cannot open the display\n");
  env["XDG_RUNTIME_DIR"] = "/dev/null/x";
  Process no_lock(GameRun::Program(), {}, env);
  EXPECT_EQ(no_lock.Wait(kWaitMs), 0);
  EXPECT_EQ(no_lock.Stderr(), "");
}

}  // namespace
}  // namespace window_test
