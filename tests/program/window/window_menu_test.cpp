// The window's menu bar driven from the keyboard, as a player without a mouse would: the
// menu opened with its mnemonic, the items reached with the arrow keys, the choice taken
// with Return.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "tests/support/window/x_input.h"
#include "tests/support/window/x_session.h"
#include "tests/support/temp_dir.h"

// Last: Xlib's macros (None, Status, …) would otherwise reach the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace window_test {
namespace {

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool file_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The sample game started, its window shown with its menu bar and given the keyboard: the
// display x, the window w and its geometry g.
#define START_FOCUSED(run, x, w, g)                                                           \
  ASSERT_TRUE(run.Server().Ok()) << run.Server().Error();                                     \
  ASSERT_TRUE(run.CopySample());                                                              \
  run.Start();                                                                                \
  XWindowId w = run.MainWindow();                                                             \
  ASSERT_NE(w, 0u) << "no main window; stderr: " << run.Game().Stderr();                      \
  Display* x = run.Server().X();                                                              \
  Geometry g = WaitGeometry(x, w, [](const Geometry& r) { return r.height > 600; });          \
  Focus(x, w);                                                                                \
  WaitCapture(x, w, [&](const Screenshot& s) { return s.height == g.height; })

// ﾌｧｲﾙ(&F) opened with Alt+F, ｾｰﾌﾞ(&S) reached with Down and opened with Right, the second
// slot with Down, chosen with Return: the slot file is written, a save block with the slot's
// comment; the screenshot shows both menus open over the game.
TEST(ShellWindowMenu, SavesASlotByKeyboard) {
  GameRun run;
  START_FOCUSED(run, x, w, g);
  const std::string slot = run.DataDir() + "/Saves/KESO_zizid2.Sav";
  ASSERT_FALSE(file_exists(slot));
  ASSERT_TRUE(OpenMenus(x).empty());

  PressKeys(x, {XK_Alt_L, XK_f});
  std::vector<Geometry> menus = WaitMenus(x, 1);
  ASSERT_EQ(menus.size(), 1u) << "the file menu did not open; stderr: " << run.Game().Stderr();
  PressKey(x, XK_Down);   // ﾛｰﾄﾞ(L) → ｾｰﾌﾞ(S)
  PressKey(x, XK_Right);  // its slots, the first one selected
  menus = WaitMenus(x, 2);
  ASSERT_EQ(menus.size(), 2u) << "the slot menu did not open";
  PressKey(x, XK_Down);  // the second slot
  SleepMs(200);          // the selection is drawn before the picture is taken
  Screenshot shot = Capture(x, DefaultRootWindow(x));
  shot.Save(testing_support::TestOutputDir() + "/shell_window_menu_open.png");
  // The two menus lie over the game's window, below its menu bar's line, each painted.
  for (const Geometry& m : menus) {
    EXPECT_GT(m.y, g.y);
    EXPECT_GT(shot.Count(m.x, m.y, m.x + m.width, m.y + m.height, [](uint32_t p) { return p != 0; }),
              m.width * m.height / 2);
  }
  EXPECT_FALSE(file_exists(slot));

  PressKey(x, XK_Return);
  for (int waited = 0; waited < kWaitMs && !file_exists(slot); waited += 50) SleepMs(50);
  ASSERT_TRUE(file_exists(slot)) << run.Game().Stderr();
  for (int waited = 0; waited < kWaitMs && !OpenMenus(x).empty(); waited += 50) SleepMs(50);
  EXPECT_TRUE(OpenMenus(x).empty());
  std::vector<uint8_t> bytes = read_file(slot);
  ASSERT_GT(bytes.size(), 392u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "KEST");
  const std::string comment = "『KESO』 体験版";
  EXPECT_EQ(std::string(bytes.begin() + 72, bytes.begin() + 72 + long(comment.size())), comment);
  EXPECT_EQ(bytes[72 + comment.size()], 0);
  EXPECT_FALSE(file_exists(run.DataDir() + "/Saves/KESO_zizid1.Sav"));
  EXPECT_FALSE(file_exists(run.DataDir() + "/Saves/KESO_zizid3.Sav"));
  EXPECT_TRUE(run.Game().Running());
}

// A toggle chosen by keyboard is toggled once: 画面効果(&E) under 設定(&O), then the close
// question answered; the settings file keeps the screen effects off.
TEST(ShellWindowMenu, TogglesScreenEffectsByKeyboard) {
  GameRun run;
  START_FOCUSED(run, x, w, g);

  PressKeys(x, {XK_Alt_L, XK_o});
  ASSERT_EQ(WaitMenus(x, 1).size(), 1u) << "the settings menu did not open; stderr: " << run.Game().Stderr();
  PressKey(x, XK_e);  // 画面効果(&E) by its mnemonic
  for (int waited = 0; waited < kWaitMs && !OpenMenus(x).empty(); waited += 50) SleepMs(50);
  ASSERT_TRUE(OpenMenus(x).empty());

  Focus(x, w);
  SendDelete(x, w);
  XWindowId box = FindOtherWindow(x, GameCaption(), w);
  ASSERT_NE(box, 0u) << "no question; stderr: " << run.Game().Stderr();
  Focus(x, box);
  PressKey(x, XK_Return);
  EXPECT_EQ(run.Game().Wait(kWaitMs), 0) << run.Game().Stderr();
  std::vector<uint8_t> settings = read_file(run.DataDir() + "/Saves/KESO_zizidX.SAV");
  ASSERT_EQ(settings.size(), 9728u);
  EXPECT_EQ(settings[12], 1) << "screen effects off";
}

}  // namespace
}  // namespace window_test
