// The frame loop on the manual clock: the 33 ms frame and its wait, the non-drawing steps of
// a skipping frame, the timer's wrap, the modes of a start with and without the opening
// movie, and the small drawing and cursor helpers.
#include <gtest/gtest.h>

#include "platform/file.h"
#include "platform/random.h"
#include "tests/program/shell_fixture.h"

namespace shell_test {
namespace {

using platform::SampleUpdate;

// A clock that also counts the 1 ms sleeps.
class CountingClock : public platform::Clock {
 public:
  explicit CountingClock(uint32_t start) : now_(start) {}
  uint32_t NowMs() override { return now_; }
  void SleepMs(uint32_t ms) override {
    if (ms == 1) ++short_sleeps;
    now_ += ms;
  }
  void Advance(uint32_t ms) { now_ += ms; }
  int short_sleeps = 0;

 private:
  uint32_t now_;
};

// No frame runs before the window is shown: the idle handler says done and touches nothing.
TEST(ShellFrameLoop, NothingBeforeTheWindowShows) {
  ShellFixture f;
  TMainForm& form = f.Start();
  uint32_t start = form.FrameStart;
  f.clock.Advance(500);
  EXPECT_TRUE(f.Frame());
  EXPECT_TRUE(f.Frame());
  EXPECT_EQ(form.Mode, TMainForm::kModeFirstFrame);
  EXPECT_EQ(form.FrameStart, start);
  EXPECT_TRUE(f.app.waits.empty());
  f.window.Show();
  EXPECT_FALSE(form.NotShown);
  EXPECT_FALSE(f.Frame());
  EXPECT_EQ(form.Mode, TMainForm::kModeTitle);
}

// The rest of the frame: a wait that the loop serves (no sleep here), or, while skipping,
// drawing-free steps 1 ms apart; an overrun, also across the timer's wrap, starts the next
// frame at once.
TEST(ShellFrameLoop, TheRestOfTheFrame) {
  struct Case {
    const char* name;
    uint32_t start;
    uint32_t work;  // ms the frame's step takes
    bool skipping;
    int steps;      // drawing-free steps
    std::vector<uint32_t> waits;
  } cases[] = {
      {"20 ms left: the loop waits 20", 1000, 13, false, 0, {20}},
      {"skipping with 20 ms left: 19 steps", 1000, 13, true, 19, {}},
      {"2 ms left: a wait of 2", 1000, 31, false, 0, {2}},
      {"skipping with 2 ms left: one step", 1000, 31, true, 1, {}},
      {"1 ms left: neither a wait nor a step", 1000, 32, false, 0, {}},
      {"skipping with 1 ms left: no step", 1000, 32, true, 0, {}},
      {"exactly at the deadline", 1000, 33, true, 0, {}},
      {"an overrun returns at once", 1000, 50, false, 0, {}},
      {"an overrun while skipping returns at once", 1000, 50, true, 0, {}},
      {"started at 0xFFFFFFF0 with 40 ms of work", 0xFFFFFFF0u, 40, false, 0, {}},
      {"started at 0xFFFFFFF0 with 10 ms of work: the deadline past the wrap", 0xFFFFFFF0u, 10, false, 0, {23}},
      {"the timer wraps during the work: an overrun", 0xFFFFFFD0u, 50, false, 0, {}},
      {"skipping across the wrap", 0xFFFFFFF0u, 13, true, 19, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShellFixture f;
    TMainForm& form = f.Show();
    form.Mode = TMainForm::kModeGame;
    CountingClock clock(c.start);
    platform::ScopedClock installed(&clock);
    // The frame's drawing step takes the work's time; the steps after it take none.
    form.Player->RedrawRequest = true;
    form.Player->OnRedraw = [&](TScnPlay*) { clock.Advance(c.work); };
    form.Player->FastForward = c.skipping;
    bool done = true;
    form.AppIdle(&form, done);
    EXPECT_FALSE(done);
    EXPECT_EQ(clock.short_sleeps, c.steps);
    EXPECT_EQ(f.app.waits, c.waits);
    EXPECT_EQ(form.FrameDeadline, c.start + 33);
  }
}

// Every frame draws one number from the shared generator, whatever the mode.
TEST(ShellFrameLoop, OneRandomNumberAFrame) {
  ShellFixture f;
  TMainForm& form = f.Show();
  for (int32_t mode : {int32_t(TMainForm::kModeNone), int32_t(TMainForm::kModeSubScreen)}) {
    SCOPED_TRACE(mode);
    form.Mode = mode;
    platform::CrtRandom expected;
    expected.Seed(platform::crt_random().State());
    expected.Next();
    form.FrameStep();
    EXPECT_EQ(platform::crt_random().State(), expected.State());
    EXPECT_FALSE(form.InFrameStep);
  }
}

// A start with the opening movie: 9 → 2 (0 → 1 → 2) → 6; the scenario does not step while
// the movie plays, and the menus stay off.
TEST(ShellFrameLoop, StartWithTheMovie) {
  ShellFixture f;
  ASSERT_TRUE(platform::write_whole_file(f.game.File("relumo_op.mpg"), "movie", 5));
  f.movies.script = {SampleUpdate::NewFrame, SampleUpdate::NewFrame, SampleUpdate::EndOfStream};
  TMainForm& form = f.Show();
  int redraws = 0;
  form.Player->OnRedraw = [&](TScnPlay*) { ++redraws; };
  std::vector<std::pair<int, int>> modes;
  std::vector<bool> playing;
  for (int i = 0; i < 7; ++i) {
    form.Player->RedrawRequest = true;
    f.Frame();
    modes.push_back({form.Mode, form.SubMode});
    playing.push_back(form.Box->MoviePlaying);
    if (form.Box->MoviePlaying) {
      EXPECT_FALSE(form.WinMenu->Enabled);
      EXPECT_FALSE(form.SysMenu->Enabled);
    }
  }
  EXPECT_EQ(modes, (std::vector<std::pair<int, int>>{{2, 0}, {2, 1}, {2, 1}, {2, 1}, {2, 2}, {6, 2}, {6, 2}}));
  EXPECT_EQ(playing, (std::vector<bool>{false, true, true, false, false, false, false}));
  EXPECT_EQ(f.movies.opened_path, "relumo_op.mpg");
  // Frame 1 (the first frame) and frames 2 to 4 (the movie) did not step the scenario.
  EXPECT_EQ(redraws, 3);
  EXPECT_EQ(f.presenters.live_presenters, 0);
  EXPECT_EQ(f.movies.live_streams, 0);
  EXPECT_TRUE(form.Player->Running);
  EXPECT_EQ(form.Player->CurrentFile, "R_zizid");
  EXPECT_TRUE(form.Player->OnEnd);
  EXPECT_TRUE(form.WinMenu->Enabled);
  std::vector<std::string> calls = f.SoundCalls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "SN_StopWSM()"), calls.end());
}

// Without the movie the title goes from sub-mode 0 to 2 in one frame and to the game in the
// next; a movie that will not open does the same.
TEST(ShellFrameLoop, StartWithoutTheMovie) {
  for (bool file : {false, true}) {
    SCOPED_TRACE(file ? "a movie that does not open" : "no movie file");
    ShellFixture f;
    if (file) {
      ASSERT_TRUE(platform::write_whole_file(f.game.File("relumo_op.mpg"), "movie", 5));
      f.movies.fail_at = platform::FakeMovieStreamSystem::Step::OpenFile;
    }
    TMainForm& form = f.Show();
    std::vector<std::pair<int, int>> modes;
    for (int i = 0; i < 3; ++i) {
      f.Frame();
      modes.push_back({form.Mode, form.SubMode});
    }
    EXPECT_EQ(modes, (std::vector<std::pair<int, int>>{{2, 0}, {2, 2}, {6, 2}}));
    EXPECT_EQ(f.presenters.live_presenters, 0);
    EXPECT_TRUE(form.Player->Running);
  }
}

// The movie stopped as a right click stops it: sub-mode 2 in the next frame, the scenario
// in the frame after. A paused title stands still.
TEST(ShellFrameLoop, MovieStoppedAndTitlePaused) {
  ShellFixture f;
  ASSERT_TRUE(platform::write_whole_file(f.game.File("relumo_op.mpg"), "movie", 5));
  f.movies.script = std::vector<SampleUpdate>(100, SampleUpdate::NewFrame);
  TMainForm& form = f.Show();
  f.Frames(3);
  ASSERT_EQ(form.SubMode, 1);
  ASSERT_TRUE(form.Box->MoviePlaying);
  form.Box->StopMovie();
  form.StopMovie();
  f.Frame();
  EXPECT_EQ(form.Mode, TMainForm::kModeTitle);
  EXPECT_EQ(form.SubMode, 2);
  f.Frame();
  EXPECT_EQ(form.Mode, TMainForm::kModeGame);

  form.ReturnToTitle(true);
  form.TitlePaused = true;
  f.Frames(3);
  EXPECT_EQ(form.Mode, TMainForm::kModeTitle);
  EXPECT_EQ(form.SubMode, 0);
  EXPECT_FALSE(form.Box->MoviePlaying);
  form.TitlePaused = false;
  f.Frame();
  EXPECT_EQ(form.SubMode, 1);
}

// Back to the title: the menus locked, the music switched by the settings, the scenario
// stopped without its end hook, and the busy cursor shown meanwhile.
TEST(ShellFrameLoop, ReturnToTitle) {
  for (bool system_cursor : {false, true}) {
    SCOPED_TRACE(system_cursor ? "the system arrow" : "the game cursor");
    ShellFixture f;
    TMainForm& form = f.Show();
    form.SysFile.SetSystemCursor(system_cursor);
    form.SysFile.SetMute(tagSYSFILE::kMuteMusic);
    form.StartScenario("R_zizid");
    form.Mode = TMainForm::kModeGame;
    form.Box->SizeOverrideOn = true;
    f.desktop.cursors.clear();
    sonaru_fake::Reset();
    form.ReturnToTitle(false);
    EXPECT_EQ(form.Mode, TMainForm::kModeTitle);
    EXPECT_EQ(form.SubMode, 2);
    EXPECT_FALSE(form.Box->SizeOverrideOn);
    EXPECT_TRUE(form.SysMenu->Locked);
    EXPECT_TRUE(form.WinMenu->Locked);
    EXPECT_FALSE(form.Player->Running);
    EXPECT_FALSE(form.Player->OnEnd);
    EXPECT_TRUE(f.boxes.shown.empty());
    EXPECT_EQ(f.SoundCalls().front(), "SN_SetWSMEnabled(0)");
    EXPECT_EQ(f.desktop.cursors, (std::vector<platform::PointerShape>{
                                     platform::PointerShape::HourGlass,
                                     system_cursor ? platform::PointerShape::Arrow : platform::PointerShape::Game}));
  }
}

// Back in the game after a load: mode 6, the pause lifted, the menus unlocked, and the bar
// shown again under the pointer when the message window is up.
TEST(ShellFrameLoop, ResumeGame) {
  for (bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "window shown" : "window hidden");
    ShellFixture f;
    TMainForm& form = f.Show();
    form.Mode = TMainForm::kModeTitle;
    form.WinMenu->SetLocked(true);
    form.SysMenu->SetLocked(true);
    form.Player->SetPause(true);
    form.Player->WindowShown = shown;
    form.Player->RedrawRequest = false;
    form.ResumeGame();
    EXPECT_EQ(form.Mode, TMainForm::kModeGame);
    EXPECT_FALSE(form.Player->Paused);
    EXPECT_TRUE(form.Player->OnEnd);
    EXPECT_FALSE(form.WinMenu->Locked);
    EXPECT_FALSE(form.SysMenu->Locked);
    EXPECT_EQ(form.WinMenu->Enabled, shown);
    EXPECT_EQ(form.Player->RedrawRequest, shown);
  }
}

// The screen kept in "Store" and brought back; the window's paint copies the whole screen.
TEST(ShellFrameLoop, ScreenHelpers) {
  ShellFixture f;
  TMainForm& form = f.Show();
  form.Box->Fill(nullptr, 10, 20, 30);
  form.SaveScreen();
  form.Box->Fill(nullptr, 0, 0, 0);
  form.RestoreScreen();
  EXPECT_EQ(TDIBBox::PixelAddress(form.Box->Screen, 400, 300)[2], 10);
  form.Box->Screen->ResetDirty();
  f.window.canvas.copies.clear();
  f.window.Paint();
  ASSERT_EQ(f.window.canvas.copies.size(), 1u);
  EXPECT_EQ(f.window.canvas.copies[0].w, 800);
  EXPECT_EQ(f.window.canvas.copies[0].h, 600);
  EXPECT_EQ(f.window.canvas.Pixel(799, 599)[2], 10);
  form.Player->RedrawRequest = false;
  form.RequestRedraw();
  EXPECT_TRUE(form.Player->RedrawRequest);
}

// A game waiting for a click: each frame asks the loop to wait out the frame, and frames
// in which the screen did not change present nothing.
TEST(ShellFrameLoop, WaitingPresentsNothing) {
  GameFiles files;
  files.cursor = true;
  ShellFixture f(files);
  TMainForm& form = f.Show();
  f.Frames(200);
  ASSERT_EQ(form.Mode, TMainForm::kModeGame);
  ASSERT_EQ(form.Player->WaitState, TScnPlay::kWaitClick);
  size_t copies = f.window.canvas.copies.size();
  size_t waits = f.app.waits.size();
  f.Frames(60);
  EXPECT_EQ(f.window.canvas.copies.size(), copies);
  EXPECT_EQ(f.app.waits.size(), waits + 60);
}

}  // namespace
}  // namespace shell_test
