// Clicks as the step takes them: the order in which the click's guards decide where it
// goes, the clicks that a pause or a load swallows, the right button's skip and hide, and
// a click on a link word in the text waits.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/presentation/menu/menu_man.h"
#include "engine/presentation/sprite/soanm.h"
#include "tests/engine/scenario/scn_button_fixture.h"

using scn_test::ButtonFixture;
using scn_test::u8;
using scn_test::WindowFixture;

namespace {

constexpr int32_t kLeft = 0, kRight = 1, kMiddle = 2, kNone = -1;

// A framed window on layout 0 at its click wait, the next line waiting behind it.
std::string click_wait_script() {
  return u8(u8"file \"t\"\nwindow \"イベント\"\nmsg 1\ntext \"あい/c\"\ntext \"う\"\nwait 1000\n");
}

// What a click did to the player, in a fixed order of effects.
struct Observed {
  std::vector<std::string> hooks;
  std::string Describe(const TScnPlay& p, int32_t state, bool hidden, bool manual_skip, bool read_skip) const {
    std::string out;
    auto add = [&](const std::string& s) { out += (out.empty() ? "" : ", ") + s; };
    for (const std::string& h : hooks) add(h);
    if (read_skip && !p.SkipRead) add("read skip off");
    if (manual_skip && !p.ManualSkip) add("skip off");
    if (hidden != p.WindowHiddenByUser) add(p.WindowHiddenByUser ? "hidden" : "shown");
    if (state != p.WaitState) add("state " + std::to_string(p.WaitState));
    return out.empty() ? "nothing" : out;
  }
};

}  // namespace

// Each guard of the click in its order, beside the case that passes it: the first guard
// that holds decides, and later ones are never asked.
TEST(ScnInput, ClickRouting) {
  using Setup = std::function<void(ButtonFixture&)>;
  struct Case {
    const char* name;
    int32_t button;
    Setup setup;
    const char* what;
  };
  auto state = [](int32_t s) { return [s](ButtonFixture& f) { f.player.WaitState = s; }; };
  auto none = [](ButtonFixture&) {};
  auto focused_button = [](ButtonFixture& f) {
    f.player.ButtonList.push_back(std::make_unique<tagSBUTTON>());
    f.player.FocusedButton = f.player.HighlightedButton = f.player.ButtonList.back().get();
  };
  auto link = [](ButtonFixture& f) {
    f.player.LinkList.push_back(std::make_unique<LINKWORDS>());
    f.player.LinkList.back()->Word = "word";
    f.player.HoverLink = f.player.LinkList.back().get();
  };
  auto hot_rect = [](int left) {
    return [left](ButtonFixture& f) {
      int32_t* r = f.player.HotRects[0];
      r[0] = left, r[1] = 0, r[2] = left + 100, r[3] = 100;
      f.player.HotRectCount = 1;
    };
  };
  auto script_menu = [](ButtonFixture& f) { f.player.ScriptMenu = own(new TMenuMan(&f.box)); };
  const Case cases[] = {
      {"no click", kNone, none, "nothing"},
      {"a left click advances", kLeft, none, "state 1"},
      {"not running", kLeft, [](ButtonFixture& f) { f.player.Running = false; }, "nothing"},
      {"host wait, right", kRight, state(TScnPlay::kWaitHost), "OnQuery 0, state 1"},
      {"host wait, left", kLeft, state(TScnPlay::kWaitHost), "nothing"},
      {"movie, right", kRight, state(TScnPlay::kWaitMovie), "state 1"},
      {"movie, left", kLeft, state(TScnPlay::kWaitMovie), "nothing"},
      {"history open, left", kLeft, [](ButtonFixture& f) { f.player.HistoryOpen = true; }, "nothing"},
      {"paused, right during a skip", kRight,
       [](ButtonFixture& f) {
         f.player.ManualSkip = true;
         f.player.Paused = true;
       },
       "nothing"},
      {"right, read skip without the limit", kRight, [](ButtonFixture& f) { f.player.SkipRead = true; },
       "OnReadSkipCancel, read skip off"},
      {"right, read skip with the limit", kRight,
       [](ButtonFixture& f) {
         f.player.SkipRead = true;
         f.player.SkipReadLimit = true;
       },
       "hidden"},
      {"right, manual skip", kRight, [](ButtonFixture& f) { f.player.ManualSkip = true; }, "skip off"},
      {"right, manual skip in an effect", kRight,
       [](ButtonFixture& f) {
         f.player.ManualSkip = true;
         f.player.WaitState = TScnPlay::kWaitEffect;
       },
       "skip off"},
      {"transition, left", kLeft, state(TScnPlay::kWaitTransition), "nothing"},
      {"effect, left", kLeft, state(TScnPlay::kWaitEffect), "nothing"},
      {"window hidden, left", kLeft, [](ButtonFixture& f) { f.player.ToggleWindow(); }, "shown"},
      {"focused button, left", kLeft, focused_button, "OnButtonClick"},
      {"link word, left", kLeft, link, "OnLinkClick word"},
      {"link word without a handler", kLeft,
       [link](ButtonFixture& f) {
         link(f);
         f.player.OnLinkClick = nullptr;
       },
       "nothing"},
      {"hot rectangle under the click", kLeft, hot_rect(0), "state 1"},
      {"hot rectangle beside the click", kLeft, hot_rect(200), "nothing"},
      {"right hides the window", kRight, none, "hidden"},
      {"middle", kMiddle, none, "nothing"},
      {"right, gallery mode", kRight, [](ButtonFixture& f) { f.player.GalleryMode = true; }, "nothing"},
      {"right, script menu", kRight, script_menu, "nothing"},
      {"right, choice wait", kRight, state(TScnPlay::kWaitChoice), "nothing"},
      {"right, another layout", kRight, [](ButtonFixture& f) { f.player.CurrentWindow.SetLayoutIndex(1); },
       "nothing"},
      {"right, no window slot", kRight, [](ButtonFixture& f) { f.player.CurrentWindow = WindowSlot(); }, "nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ButtonFixture f(click_wait_script());
    f.Ink("あいう");
    f.player.SetTextSpeed(0);
    f.Start();
    ASSERT_GT(f.TypeOut(), 0);
    ASSERT_EQ(f.player.WaitState, TScnPlay::kWaitClick);
    Observed seen;
    f.player.OnQuery = [&](const char* t) {
      seen.hooks.push_back(std::string("OnQuery ") + t);
      return 1;
    };
    f.player.OnReadSkipCancel = [&](TScnPlay* s) { seen.hooks.push_back(s ? "OnReadSkipCancel with sender" : "OnReadSkipCancel"); };
    f.player.OnButtonClick = [&](tagSBUTTON*) {
      seen.hooks.push_back("OnButtonClick");
      return 1;
    };
    f.player.OnLinkClick = [&](const char* w) { seen.hooks.push_back(std::string("OnLinkClick ") + w); };
    c.setup(f);
    const int32_t before = f.player.WaitState;
    const bool hidden = f.player.WindowHiddenByUser, manual = f.player.ManualSkip, read = f.player.SkipRead;
    if (c.button != kNone) f.player.MouseDown(c.button, 0, 50, 50);
    f.player.ProcessClick();
    EXPECT_FALSE(f.player.ClickPending);
    EXPECT_EQ(seen.Describe(f.player, before, hidden, manual, read), c.what);
  }
}

// A click while paused is taken by the next step and then has no effect, not even after
// the pause ends; a load's swallowed click drops the next mouse-down only.
TEST(ScnInput, SwallowedClicks) {
  ButtonFixture f(click_wait_script());
  f.Ink("あいう");
  f.player.SetTextSpeed(0);
  f.Start();
  f.TypeOut();
  ASSERT_EQ(f.player.WaitState, TScnPlay::kWaitClick);
  f.player.SetPause(true);
  f.player.MouseDown(0, 0, 50, 50);
  f.Frame();
  EXPECT_FALSE(f.player.ClickPending);
  f.player.SetPause(false);
  f.Frame();
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitClick);

  f.player.SwallowClick = true;
  f.player.MouseDown(0, 0, 50, 50);
  EXPECT_FALSE(f.player.SwallowClick);
  f.Frame();
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitClick);
  f.player.MouseDown(0, 0, 50, 50);
  f.Frame();
  EXPECT_NE(f.player.WaitState, TScnPlay::kWaitClick);
}

// The right button first ends a skip, and only the next right click hides the window. In a
// choice wait it still ends a skip, but neither hides the window nor takes the choice away.
TEST(ScnInput, RightClickEndsTheSkipFirst) {
  {
    ButtonFixture f(click_wait_script());
    f.Ink("あいう");
    f.player.SetTextSpeed(0);
    f.Start();
    f.TypeOut();
    f.player.SetSkip(true);
    f.Click(50, 50, kRight);
    EXPECT_FALSE(f.player.ManualSkip);
    EXPECT_FALSE(f.player.WindowHiddenByUser);
    f.Click(50, 50, kRight);
    EXPECT_TRUE(f.player.WindowHiddenByUser);
  }
  {
    ButtonFixture f;
    f.Begin();
    tagSBUTTON* b = f.Image(100, 100, "a", "next");
    f.Move(110, 110);
    f.player.SetSkip(true);
    ASSERT_TRUE(f.player.ManualSkip);
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      f.player.MouseDown(kRight, 0, 110, 110);
      f.Frame();
      EXPECT_FALSE(f.player.ManualSkip);
      EXPECT_FALSE(f.player.WindowHiddenByUser);
      EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitChoice);
      EXPECT_EQ(f.player.FocusedButton, b);
    }
  }
}

// A click on a link word with a handler first leaves the text wait's cursor and line as the
// click would have: the click waits erase the click cursor and go one line down, the page
// wait erases the page cursor and goes back to line 0. Then the handler hears the word, and
// the wait goes on.
TEST(ScnInput, LinkClickMovesTheLineThenTellsTheHost) {
  struct Case {
    const char8_t* text;
    int32_t state;
    int32_t line;  // the layout's line after the click
    bool click_cursor;
  } cases[] = {
      {u8"あ[20]いう/c", TScnPlay::kWaitClick, 2, true},
      {u8"あ[20]いう/p", TScnPlay::kWaitPage, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    ButtonFixture f(u8(u8"file \"t\"\nwindow \"イベント\"\nmsg 1\ntext \"") + u8(c.text) + "\"\nwait 1000\n");
    tools::BalWriter cursor;
    cursor.Bitmap(tools::BalBitmap::Indexed(2, 2, {1, 1, 1, 1}, std::vector<uint8_t>(1024, 90)));
    cursor.Animation("クリック", {tools::bal_frame(tools::kBalShowCell, 0, 5)})
        .Animation("ページ送り", {tools::bal_frame(tools::kBalShowCell, 0, 5)});
    f.dir.Write("cursor.bal", cursor.Build());
    int fd = platform::file_open_read(f.dir.File("cursor.bal"));
    f.box.LoadBal(fd, "CURSOR");
    f.Ink("あいう");
    f.player.SetTextSpeed(0);
    f.Start();
    f.TypeOut();
    f.Frame();  // the wait shows its cursor
    ASSERT_EQ(f.player.WaitState, c.state);
    SOANM* shown = c.click_cursor ? f.player.ClickCursor.get() : f.player.PageCursor.get();
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown->Step, -1);
    ASSERT_EQ(f.player.LinkList.size(), 1u);
    const LINKWORDS& w = *f.player.LinkList[0];
    const int x = (w.X0 + w.X1) / 2, y = (w.Y0 + w.Y1) / 2;
    std::vector<std::string> heard;
    f.player.OnLinkClick = [&](const char* word) {
      heard.push_back(word);
      EXPECT_EQ(shown->Step, -1);
      EXPECT_EQ(f.player.CurrentLayout->Line, c.line);
    };
    f.Click(x, y);
    EXPECT_EQ(heard, std::vector<std::string>{"いう"});
    EXPECT_EQ(f.player.CurrentLayout->Line, c.line);
    EXPECT_EQ(f.player.WaitState, c.state);
  }
}

// A button release goes to the history's scroll bar, ending its drag, only while the history
// is open; otherwise the player ignores it.
TEST(ScnInput, ReleaseEndsTheScrollBarDragOnlyInTheHistory) {
  for (bool open : {false, true}) {
    SCOPED_TRACE(open);
    ButtonFixture f;
    f.Begin();
    f.player.ScrollBarMenu = own(new TMenuMan(&f.box));
    TMenuMan& bar = *f.player.ScrollBarMenu;
    bar.Items.push_back(std::make_unique<tagMENUITEM>());
    bar.DragItem = bar.Items[0].get();
    f.player.HistoryOpen = open;
    f.player.MouseUp(kLeft, 0, 10, 10);
    EXPECT_EQ(bar.DragItem == nullptr, open);
    f.player.HistoryOpen = false;
  }
}
