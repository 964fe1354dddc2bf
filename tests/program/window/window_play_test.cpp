// The sample game played in a real window as a player plays it, through the X server: the
// opening movie and the title, the first page typed, the pages clicked through to the
// choice, a save into slot 1 and a load from the menu bar, the backlog, the night and the
// question at the end; in another run, full screen and back with Alt+Enter and the exit
// dialog of the system menu. Each step is checked on a capture of the window: the colours
// of regions and the ink of the text, never a whole stored picture.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "program/startup/sys_file.h"
#include "tests/support/window/sample_window.h"
#include "tests/support/temp_dir.h"

// Last: Xlib's macros would otherwise reach the headers above.
#include <X11/keysym.h>

namespace window_test {
namespace {

using demo::Box;

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool wait_for_file(const std::string& path) {
  for (int waited = 0; waited < kWaitMs && !std::filesystem::exists(path); waited += 50) SleepMs(50);
  return std::filesystem::exists(path);
}

void save_shot(const Screenshot& s, const std::string& name) { s.Save(testing_support::TestOutputDir() + "/" + name); }

// The sky above the town, which no text, button or face covers.
constexpr Box kSky{0, 0, 800, 150};

// Sum of the three channels over a box, per pixel.
double brightness(const SampleWindow& s, const Screenshot& shot, const Box& b) {
  double sum = 0;
  for (uint32_t p : s.Pixels(shot, b)) sum += red(p) + green(p) + blue(p);
  return sum / (double(b.w) * b.h);
}

// A choice from the menu bar by keyboard: ﾌｧｲﾙ(&F) opened with Alt+F, then keys, then Return.
// True once the menus have closed again.
bool choose_from_file_menu(SampleWindow& s, std::initializer_list<unsigned long> keys) {
  PressKeys(s.X(), {XK_Alt_L, XK_f});
  if (WaitMenus(s.X(), 1).size() != 1) return false;
  for (unsigned long k : keys) PressKey(s.X(), k);
  if (WaitMenus(s.X(), 2).size() != 2) return false;
  PressKey(s.X(), XK_Return);
  return WaitMenus(s.X(), 0).empty();
}

TEST(SamplePlay, FromTheMovieThroughTheChoiceASaveAndALoadToTheEndQuestion) {
  SampleWindow s(std::map<std::string, std::string>{{"GKESO_FIRST_FRAME_STAMP", "1"}});
  ASSERT_TRUE(s.Ok()) << s.Error();

  // The opening movie's evening sky, then, when it has played to its end, the title with its
  // two buttons' labels.
  Screenshot movie = s.Wait([&](const Screenshot& shot) { return s.MoviePlays(shot); });
  save_shot(movie, "play_movie.png");
  ASSERT_TRUE(s.MoviePlays(movie)) << s.Error();
  Screenshot title = s.Wait([&](const Screenshot& shot) { return s.TitleShown(shot); });
  save_shot(title, "play_title.png");
  ASSERT_TRUE(s.TitleShown(title)) << s.Error();
  EXPECT_GT(s.Ink(title, demo::kTitleStart), 100);
  EXPECT_GT(s.Ink(title, demo::kTitleEnd), 100);
  // The first presented frame was stamped once, for the start-up benchmark.
  std::string err = s.Run().Game().Stderr();
  size_t stamp = err.find("first-frame ");
  EXPECT_NE(stamp, std::string::npos);
  EXPECT_EQ(err.find("first-frame ", stamp + 1), std::string::npos);

  // START: the town in the framed window, its first line typed, then the click it waits for.
  s.Click(demo::kTitleStart);
  Screenshot page = s.WaitTyped(window_line(0));
  save_shot(page, "play_first_page.png");
  EXPECT_TRUE(s.WindowShown(page));
  EXPECT_GT(s.Ink(page, window_line(0)), 300) << s.Error();
  EXPECT_EQ(s.Ink(page, window_line(1)), 0);

  // Clicks through the pages to the choice; its left road. Only that road's register
  // reaches 4, so its page has two lines.
  const bool choice = s.ClickUntil([&](const Screenshot& shot) { return s.ChoiceShown(shot); });
  save_shot(s.Shot(), "play_choice.png");
  ASSERT_TRUE(choice) << s.Error();
  s.Click(demo::kChoiceLeft);
  s.Wait([&](const Screenshot& shot) {
    return !s.ChoiceShown(shot) && s.WindowShown(shot) && s.Ink(shot, window_line(1)) > 0;
  });
  Screenshot left = s.WaitTyped(window_line(1));
  save_shot(left, "play_after_the_choice.png");
  ASSERT_FALSE(s.ChoiceShown(left));
  ASSERT_TRUE(s.WindowShown(left));
  EXPECT_GT(s.Ink(left, window_line(0)), 200) << s.Error();
  EXPECT_GT(s.Ink(left, window_line(1)), 200);
  EXPECT_EQ(s.Ink(left, window_line(2)), 0);

  // Saved into slot 1 from the menu bar: ｾｰﾌﾞ(S) is below ﾛｰﾄﾞ(L); its first slot.
  const std::string slot = s.Run().DataDir() + "/Saves/KESO_zizid1.Sav";
  ASSERT_FALSE(std::filesystem::exists(slot));
  ASSERT_TRUE(choose_from_file_menu(s, {XK_Down, XK_Right})) << s.Error();
  ASSERT_TRUE(wait_for_file(slot)) << s.Error();
  std::vector<uint8_t> bytes = read_file(slot);
  ASSERT_GT(bytes.size(), 392u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "KEST");

  // On past the letter to the event picture, which replaces the town's sky.
  const std::vector<uint32_t> town_sky = s.Pixels(left, kSky);
  ASSERT_TRUE(s.ClickUntil([&](const Screenshot& shot) {
    return s.Pixels(shot, kSky) != town_sky && s.Ink(shot, window_line(0)) > 0;
  })) << s.Error();
  save_shot(s.Shot(), "play_event_picture.png");

  // Slot 1 loaded from the menu bar: the saved page again, over the town.
  ASSERT_TRUE(choose_from_file_menu(s, {XK_Right})) << s.Error();
  Screenshot loaded = s.Wait([&](const Screenshot& shot) {
    return s.Pixels(shot, kSky) == town_sky && s.Pixels(shot, window_line(0)) == s.Pixels(left, window_line(0));
  });
  save_shot(loaded, "play_loaded.png");
  EXPECT_EQ(s.Pixels(loaded, kSky), town_sky) << s.Error();
  EXPECT_EQ(s.Pixels(loaded, window_line(0)), s.Pixels(left, window_line(0)));
  EXPECT_GT(s.Ink(loaded, window_line(1)), 200);
  EXPECT_EQ(s.Ink(loaded, window_line(2)), 0);

  // The backlog from the bar's 履歴 button: the past lines over the picture at half its
  // brightness. A right click closes it and gives the page back; the first press that
  // reaches the game after a load is dropped, so it may take a second one.
  s.Click(demo::bar_button(demo::kBarLog));
  const Box margin{0, 0, 60, 400}, history{80, 8, 620, 300};
  const double lit = brightness(s, loaded, margin);
  Screenshot log = s.Wait([&](const Screenshot& shot) {
    return std::abs(brightness(s, shot, margin) - lit / 2) < 12 && s.Ink(shot, history) > 1000;
  });
  save_shot(log, "play_backlog.png");
  EXPECT_NEAR(brightness(s, log, margin), lit / 2, 12) << s.Error();
  EXPECT_GT(s.Ink(log, history), 1000) << "the lines over the dimmed picture";
  Screenshot closed;
  auto page_back = [&](const Screenshot& shot) { return s.Pixels(shot, kSky) == town_sky; };
  for (int presses = 0; presses < 3 && !page_back(closed); ++presses) {
    s.Click(demo::kNeutralX, demo::kNeutralY, 3);
    closed = s.Wait(page_back, 3000);
  }
  save_shot(closed, "play_backlog_closed.png");
  EXPECT_EQ(s.Pixels(closed, kSky), town_sky);
  EXPECT_EQ(s.Pixels(closed, window_line(0)), s.Pixels(left, window_line(0)));

  // On through the night to the end of the scenario and its question.
  EXPECT_FALSE(s.ClickUntil([](const Screenshot&) { return false; }));
  save_shot(s.Shot(), "play_end.png");
  XWindowId question = s.Question(0);
  ASSERT_NE(question, 0u) << "no end question; " << s.Error();
  save_shot(Capture(s.X(), question), "play_end_question.png");
  // No: the title again, without the movie.
  ASSERT_TRUE(s.Answer(question, false)) << s.Error();
  bool movie_again = false;
  Screenshot again = s.Wait([&](const Screenshot& shot) {
    movie_again = movie_again || s.MoviePlays(shot);
    return s.TitleShown(shot);
  });
  EXPECT_TRUE(s.TitleShown(again)) << s.Error();
  EXPECT_FALSE(movie_again);
  EXPECT_TRUE(s.Run().Game().Running());
}

// Auto mode from the bar's AUTO button: with no click but the choice's, the pages, the
// click waits inside them, the call into another file, the jump to the night, its frameless
// pages and its timed wait all run to the end question. No starts the scenario again, which
// clears auto mode, so that the button switches it on for the next round (and on the other
// road); a second press would have switched it off.
TEST(SamplePlay, AutoModeRunsToTheEndQuestionTwiceWithOnlyTheChoiceClicked) {
  SampleWindow s;
  ASSERT_TRUE(s.Ok()) << s.Error();
  ASSERT_TRUE(s.SkipToTitle()) << s.Error();
  XWindowId question = s.PlayInAutoMode(true);
  ASSERT_NE(question, 0u) << s.Error();
  ASSERT_TRUE(s.Answer(question, false)) << s.Error();
  question = s.PlayInAutoMode(false);
  ASSERT_NE(question, 0u) << s.Error();
  ASSERT_TRUE(s.Answer(question, true)) << s.Error();
  EXPECT_EQ(s.Run().Game().Wait(kWaitMs), 0) << s.Error();
}

// Full screen on a 1280 x 800 screen: the picture scaled to 1067 x 800 between black bars.
constexpr int kFullLeft = 106;
int full_x(int x) { return kFullLeft + x * 1067 / 800; }
int full_y(int y) { return y * 800 / 600; }
// The full-screen capture's pixels that lie in a box of the picture.
template <class F>
int full_count(const Screenshot& shot, const Box& b, F pass) {
  return shot.Count(full_x(b.x), full_y(b.y), full_x(b.x + b.w), full_y(b.y + b.h), pass);
}

TEST(SamplePlay, FullScreenAndBackThenTheExitDialog) {
  SampleWindow s;
  ASSERT_TRUE(s.Ok()) << s.Error();
  ASSERT_TRUE(s.SkipToTitle()) << s.Error();
  s.Click(demo::kTitleStart);
  ASSERT_GT(s.Ink(s.WaitTyped(window_line(0)), window_line(0)), 300) << s.Error();

  // Alt+Enter: the window covers the screen, and the picture, scaled to its height, lies
  // between black bars. Return reaches the game too, which goes on past its click wait and
  // types the page's other two lines. The program then rests for a second.
  PressKeys(s.X(), {XK_Alt_L, XK_Return});
  Geometry full = WaitGeometry(s.X(), s.W(), [](const Geometry& g) { return g.width == 1280 && g.height == 800; });
  ASSERT_EQ(full.width, 1280) << s.Error();
  EXPECT_EQ(full.x, 0);
  EXPECT_EQ(full.y, 0);
  auto black = [](uint32_t p) { return p == 0; };
  auto scaled = [&](const Screenshot& shot) {
    return shot.width == 1280 && shot.height == 800 && full_count(shot, window_line(2), light) > 300 &&
           shot.Count(0, 0, kFullLeft - 1, 800, black) == (kFullLeft - 1) * 800;
  };
  Screenshot f = WaitCapture(s.X(), s.W(), scaled);
  save_shot(f, "play_full_screen.png");
  ASSERT_TRUE(scaled(f)) << s.Error();
  EXPECT_EQ(f.Count(1280 - kFullLeft + 1, 0, 1280, 800, black), (kFullLeft - 1) * 800);
  EXPECT_TRUE(same_colour(f.At(full_x(760), full_y(560)), demo::kWindowBody));
  EXPECT_GT(full_count(f, window_line(0), light), 300);
  EXPECT_GT(full_count(f, window_line(1), light), 300);
  SleepMs(1100);

  // A click in full screen reaches the game where the picture shows it: the next page, the
  // first speaker's, with her name plate.
  MovePointer(s.X(), s.W(), full_x(demo::kNeutralX), full_y(demo::kNeutralY));
  ClickButton(s.X(), 1);
  auto plate = [&](const Screenshot& shot) {
    uint32_t p = shot.width == 1280 ? shot.At(full_x(demo::kPlate.x + 8), full_y(demo::kPlate.y + 20)) : 0;
    return std::abs(int(red(p)) - demo::kPlateMina[0]) <= 3 && std::abs(int(green(p)) - demo::kPlateMina[1]) <= 3 &&
           std::abs(int(blue(p)) - demo::kPlateMina[2]) <= 3;
  };
  Screenshot next = WaitCapture(s.X(), s.W(), plate);
  save_shot(next, "play_full_screen_next_page.png");
  EXPECT_TRUE(plate(next)) << s.Error();

  // Alt+Enter again: an 800 x 600 window, without the menu bar from now on.
  PressKeys(s.X(), {XK_Alt_L, XK_Return});
  Geometry back = WaitGeometry(s.X(), s.W(), [](const Geometry& g) { return g.width == 800 && g.height == 600; });
  ASSERT_EQ(back.height, 600) << s.Error();
  SleepMs(1100);
  s.MenuBarRemoved();
  Screenshot page = s.WaitTyped(window_line(1));
  save_shot(page, "play_back_in_a_window.png");
  ASSERT_TRUE(s.WindowShown(page)) << s.Error();

  // The exit dialog, from the system menu of the bar's last button: NO takes it away and
  // gives the page back; YES ends the game, which writes its settings (windowed).
  const Box heading{demo::kSystemPanel.x, demo::kSystemPanel.y, demo::kSystemPanel.w, 50};
  const std::vector<uint32_t> under_menu = s.Pixels(page, demo::kSystemPanel), under_dialog = s.Pixels(page, demo::kDialogPanel);
  auto open_exit_dialog = [&]() -> Screenshot {
    s.Click(demo::bar_button(demo::kBarSystem));
    Screenshot menu = s.Wait([&](const Screenshot& shot) { return s.Ink(shot, demo::system_item(demo::kSystemExit)) > 30; });
    EXPECT_GT(s.Ink(menu, demo::system_item(demo::kSystemExit)), 30) << "the system menu; " << s.Error();
    s.Click(demo::system_item(demo::kSystemExit));
    return s.Wait([&](const Screenshot& shot) {
      return s.Ink(shot, demo::kDialogYes) > 30 && s.Ink(shot, demo::kDialogNo) > 30 &&
             s.Pixels(shot, heading) == s.Pixels(page, heading);
    });
  };
  Screenshot dialog = open_exit_dialog();
  save_shot(dialog, "play_exit_dialog.png");
  ASSERT_GT(s.Ink(dialog, demo::kDialogNo), 30) << s.Error();
  EXPECT_EQ(s.Pixels(dialog, heading), s.Pixels(page, heading)) << "the system menu closed first";
  s.Click(demo::kDialogNo);
  Screenshot after = s.Wait([&](const Screenshot& shot) {
    return s.Pixels(shot, demo::kSystemPanel) == under_menu && s.Pixels(shot, demo::kDialogPanel) == under_dialog;
  });
  EXPECT_EQ(s.Pixels(after, demo::kDialogPanel), under_dialog) << s.Error();
  EXPECT_EQ(s.Pixels(after, demo::kSystemPanel), under_menu);
  EXPECT_TRUE(s.Run().Game().Running());

  dialog = open_exit_dialog();
  ASSERT_GT(s.Ink(dialog, demo::kDialogYes), 30) << s.Error();
  s.Click(demo::kDialogYes);
  EXPECT_EQ(s.Run().Game().Wait(kWaitMs), 0) << s.Error();
  EXPECT_EQ(s.Question(0), 0u) << "asked once only";
  std::vector<uint8_t> settings = read_file(s.Run().DataDir() + "/Saves/KESO_zizidX.SAV");
  ASSERT_EQ(settings.size(), 9728u);
  EXPECT_EQ(settings[tagSYSFILE::kFullScreen], 0);
}

}  // namespace
}  // namespace window_test
