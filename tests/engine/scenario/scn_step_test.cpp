#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/presentation/sprite/bal.h"
#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/sprite/soanm.h"
#include "engine/scenario/scn_play.h"
#include "platform/file.h"
#include "tests/engine/scenario/scn_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/arc_writer.h"
#include "tools/formats/bal_writer.h"

using scn_test::ScnFixture;

namespace {

// Frames from the one after the wait began to the one in which the record after the wait
// ran; -1 when it did not run within 200 frames.
int frames_to_next_record(ScnFixture& f, int advance_after, int voice_frames) {
  for (int n = 1; n <= 200; ++n) {
    if (n - 1 == advance_after) f.player.Advance();
    sonaru_fake::SetResult("SN_IsVoicePlaying", n <= voice_frames);
    f.Frame();
    if (!f.events.empty()) return n;
  }
  return -1;
}

}  // namespace

// A 'C' of n frames lasts n frames: the next record runs in frame n + 1. An Advance cuts a
// longer count down to 2. In auto mode a wait for a click counts 4 frames after the voice.
TEST(ScnStep, TimedAndAdvanceWaits) {
  struct Case {
    const char* name;
    const char* wait;
    bool auto_mode;
    int advance_after;  // frames before Advance, -1 for none
    int voice_frames;   // frames with the voice playing
    int runs_at;
  } cases[] = {
      {"30 frames", "wait 30", false, -1, 0, 31},
      {"-30 frames", "wait -30", false, -1, 0, 31},
      {"30 frames, Advance after 10", "wait 30", false, 10, 0, 13},
      {"Advance during the last two frames changes nothing", "wait 30", false, 29, 0, 31},
      {"a click wait waits for the user", "wait 0", false, -1, 0, -1},
      {"a click wait ends with Advance", "wait 0", false, 3, 0, 4},
      {"auto mode counts 4 frames", "wait 0", true, -1, 0, 6},
      {"auto mode waits for the voice first", "wait 0", true, -1, 3, 9},
      {"a voice does not hold a timed wait", "wait 5", true, -1, 50, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScnFixture f(std::string("file \"t\"\n") + c.wait + "\nevent 1\nwait 1000\n");
    f.RecordAll();
    f.CollectEvents();
    f.Load("t");
    f.player.SetAutoMode(c.auto_mode);
    f.Frame();  // runs up to the wait
    ASSERT_TRUE(f.events.empty());
    EXPECT_EQ(frames_to_next_record(f, c.advance_after, c.voice_frames), c.runs_at);
  }
}

// Typing runs every TypingDelay + 1 frames; with TextSpeed 0 the step runs on after the line,
// so that the line, its end of page and the page wait come in one frame.
TEST(ScnStep, TypingSpeeds) {
  struct Case {
    const char* name;
    int32_t text_speed;
    bool auto_mode;
    int32_t auto_speed;
    bool skip;
    int page_wait_at;
  } cases[] = {
      {"speed 0", 0, false, 1, false, 1},
      {"speed -1: every frame", -1, false, 1, false, 2},
      {"speed 1", 1, false, 1, false, 3},
      {"speed 3", 3, false, 1, false, 5},
      {"auto mode types at the auto speed", 3, true, 0, false, 2},
      {"skipping types at once", 3, false, 1, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScnFixture f("file \"t\"\nmsg 1\ntext \"a\"\npage\nwait 1000\n");
    f.RecordAll();
    f.player.SetTextSpeed(c.text_speed);
    f.player.SetAutoTextSpeed(c.auto_speed);
    f.player.SetAutoMode(c.auto_mode);
    f.Load("t");
    if (c.skip) f.player.SetSkip(true);
    f.Frame();
    ASSERT_EQ(f.player.WaitState, TScnPlay::kWaitTyping);
    int at = -1;
    for (int n = 1; n <= 20 && at < 0; ++n) {
      f.Frame();
      if (f.player.WaitState == TScnPlay::kWaitPage) at = n;
    }
    EXPECT_EQ(at, c.page_wait_at);
    EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "OnWait"), 1);
  }
}

// A re-run goes back to the start of the step: the skip decision and the wait counter's
// frame run again before the next state.
TEST(ScnStep, ReRunsRepeatTheStepsFrameWork) {
  struct Case {
    const char* name;
    const char* records;
    bool skipping;
    int32_t counter;
  } cases[] = {
      {"read text found in the run is skipped at once", "msg 5\n.endif\nwait 0", true, 0},
      {"without a re-run the decision waits for the next step", "msg 5\nwait 0", false, 0},
      {"a re-run steps the wait counter", "host \"x\"\neffect 0", false, 4},
      {"every re-run steps it again", "host \"x\"\n.endif\n.endif\neffect 0", false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScnFixture f(std::string("file \"t\"\n") + c.records + "\n");
    f.player.SkipRead = true;
    f.player.ReadText[0] = 1 << 5;  // message 5 was read before
    // The host command sets a count and asks for a re-run.
    f.player.OnCommand = [&](const char*) {
      f.player.WaitCounter = 5;
      return 0;
    };
    f.Load("t");
    f.Frame();
    EXPECT_EQ(f.player.Skipping, c.skipping);
    EXPECT_EQ(f.player.WaitCounter, c.counter);
  }
}

TEST(ScnStep, RedrawsAreOfferedOnlyWhenRequested) {
  struct Case {
    const char* name;
    bool paused;
    bool request;
    bool rebuilt;
    std::vector<std::string> hooks;
  } cases[] = {
      {"a paused player presents a requested redraw", true, true, false, {"OnBeforeRedraw", "OnRedraw"}},
      {"nothing requested, nothing presented", true, false, false, {}},
      {"a rebuilt screen of an earlier step is not announced", true, true, true, {"OnBeforeRedraw", "OnRedraw"}},
      {"a running player presents at the end of its step", false, true, false, {"OnBeforeRedraw", "OnRedraw"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScnFixture f("file \"t\"\nwait 100\n");
    f.Load("t");
    f.Frame();
    f.RecordAll();
    f.player.Paused = c.paused;
    f.player.RedrawRequest = c.request;
    f.player.ScreenRebuilt = c.rebuilt;
    f.Frame();
    EXPECT_EQ(f.log, c.hooks);
    EXPECT_FALSE(f.player.RedrawRequest);
  }
  ScnFixture f("file \"t\"\n");
  f.RecordAll();
  f.player.ScreenRebuilt = true;
  f.player.NotifyRedraw();
  EXPECT_EQ(f.log, (std::vector<std::string>{"OnScreenRebuilt", "OnBeforeRedraw", "OnRedraw"}));
  EXPECT_FALSE(f.player.ScreenRebuilt);
}

TEST(ScnStep, HostWaitWithoutAMovieOnlyGoesBackToRunning) {
  ScnFixture f("file \"t\"\nevent 1\nwait 100\n");
  f.CollectEvents();
  f.Load("t");
  f.player.WaitState = TScnPlay::kWaitHost;
  EXPECT_TRUE(f.player.Step(true));
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitRun);
  EXPECT_TRUE(f.events.empty());
  EXPECT_FALSE(f.player.Step(true));
  EXPECT_EQ(f.events, std::vector<int32_t>{1});
}

// The wipe, movie and effect waits end by themselves when there is nothing to run (a save
// restored in one of them, a player without a compositor): the script goes on a step later.
TEST(ScnStep, WaitsWithNothingToRunEnd) {
  for (int32_t state : {TScnPlay::kWaitWipe, TScnPlay::kWaitMovie, TScnPlay::kWaitEffect}) {
    SCOPED_TRACE(state);
    ScnFixture f("file \"t\"\nevent 1\nwait 100\n");
    f.CollectEvents();
    f.Load("t");
    f.player.ResumeState = TScnPlay::kWaitRun;
    f.player.WaitState = state;
    f.Frame();
    EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitRun);
    EXPECT_TRUE(f.events.empty());
    f.Frame();
    EXPECT_EQ(f.events, std::vector<int32_t>{1});
  }
}

TEST(ScnStep, TheEndPausesThePlayerOnce) {
  ScnFixture f("file \"t\"\nreturn\nevent 1\n");
  f.RecordAll();
  f.CollectEvents();
  f.Load("t");
  f.Frame();
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitEnded);
  EXPECT_TRUE(f.log.empty());
  for (int i = 0; i < 3; ++i) f.Frame();
  EXPECT_TRUE(f.player.Paused);
  EXPECT_TRUE(f.player.Running);
  EXPECT_EQ(f.log, std::vector<std::string>{"OnEnd"});
  EXPECT_TRUE(f.events.empty());
}

// Timer waits compare the wrapping millisecond timer by difference, so that a wait across
// 2^31 or 2^32 lasts as long as any other.
TEST(ScnStep, TimerWaits) {
  struct Case {
    const char* name;
    uint32_t start;
    int32_t ms;
    int runs_at;  // the frame in which the record after the wait runs
  } cases[] = {
      {"100 ms", 1000, 100, 6},
      {"0 ms ends at once", 1000, 0, 2},
      {"across 2^31", 0x7FFFFFD0u, 100, 6},
      {"across 2^32", 0xFFFFFFD0u, 100, 6},
      {"a time already past is no wait", 1000, -10, 1},
      {"more than 1,000,000 ms ahead is no wait", 1000, 2000000, 1},
      {"1,000,000 ms is a wait", 1000, 1000000, -1},
      {"1,000,001 ms is no wait", 1000, 1000001, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScnFixture f("file \"t\"\n.timerbase\n.timerwait " + std::to_string(c.ms) + "\nevent 1\nwait 1000\n");
    f.CollectEvents();
    f.clock.Set(c.start);
    f.Load("t");
    int at = -1;
    for (int n = 1; n <= 40 && at < 0; ++n) {
      f.Frame();
      if (!f.events.empty()) at = n;
    }
    EXPECT_EQ(at, c.runs_at);
  }
}

TEST(ScnStep, AnimationWait) {
  // Without an animation to wait for, the wait ends in its own step.
  ScnFixture f("file \"t\"\n.animwait\nevent 1\nwait 1000\n");
  int waits = 0;
  f.player.OnWait = [&](TScnPlay*) { ++waits; };
  f.CollectEvents();
  f.Load("t");
  f.Frame();
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitRun);
  f.Frame();
  EXPECT_EQ(f.events, std::vector<int32_t>{1});

  // With one, the wait lasts until the animation stops.
  ScnFixture g("file \"t\"\n.animwait\nevent 1\nwait 1000\n");
  g.CollectEvents();
  g.Load("t");
  SOANM anim;
  anim.Step = 0;
  g.player.WaitAnimation = &anim;
  for (int i = 0; i < 5; ++i) g.player.Step(false);
  EXPECT_EQ(g.player.WaitState, TScnPlay::kWaitAnimation);
  anim.Step = -1;
  g.player.Step(false);
  EXPECT_EQ(g.player.WaitAnimation, nullptr);
  EXPECT_EQ(g.player.WaitState, TScnPlay::kWaitRun);
  g.player.Step(false);
  EXPECT_EQ(g.events, std::vector<int32_t>{1});
}

// A loop of records that never waits is cut at the cap in every step, and each step goes on
// where the last one stopped; a long legitimate run fits in one step.
TEST(ScnStep, RecordCapSpreadsARunOverSteps) {
  ScnFixture f("file \"t\"\nlabel \"a\"\nflag + 1\ngoto \"a\"\n");
  f.Load("t");
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(f.player.Step(false));
    EXPECT_TRUE(f.player.Running);
    EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitRun);
  }
  std::string src = "file \"t\"\n";
  for (int i = 0; i < 20000; ++i) src += "flag + 2\n";
  src += "event 1\nwait 10\n";
  ScnFixture g(src);
  g.CollectEvents();
  g.Load("t");
  g.player.FastForward = true;
  g.player.Step(false);
  EXPECT_EQ(g.events, std::vector<int32_t>{1});
}

TEST(ScnStep, CursorsComeFromTheCursorSprite) {
  tools::BalWriter w;
  tools::BalFrame show;
  show.command = tools::kBalShowPattern;
  w.Pattern("p", {{0, 0, 0, 0}}).Animation("other", {show}).Animation("ページ送り", {show}).Animation("クリック", {show});
  testing_support::TempDir dir;
  std::vector<uint8_t> bytes = w.Build();
  dir.Write("cursor.bal", bytes);
  int fd = platform::file_open_read(dir.File("cursor.bal"));
  ASSERT_GE(fd, 0);
  TBal* sprite = new TBal;
  sprite->LoadFromHandle(fd);

  ScnFixture f("file \"t\"\n.cornerwait\nevent 1\nwait 1000\n");
  f.CollectEvents();
  f.player.ScreenWidth = 800;
  f.player.ScreenHeight = 600;
  f.player.CursorSprite = sprite;
  f.player.SetupCursors();
  ASSERT_TRUE(f.player.ClickCursor);
  ASSERT_TRUE(f.player.PageCursor);
  EXPECT_EQ(f.player.ClickCursorAnim, 2);
  EXPECT_EQ(f.player.PageCursorAnim, 1);
  EXPECT_EQ(f.player.ClickCursor->AnimIndex, 2);
  EXPECT_EQ(f.player.PageCursor->Step, -1);
  SOANM* page = f.player.PageCursor.get();

  // The corner wait shows the page cursor near the bottom-right corner until Advance.
  f.Load("t");
  for (int i = 0; i < 3; ++i) f.Frame();
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitCornerPage);
  EXPECT_NE(page->Step, -1);
  EXPECT_EQ(page->X, 752);
  EXPECT_EQ(page->Y, 552);
  f.player.Advance();
  EXPECT_EQ(page->Step, -1);
  f.Frame();
  EXPECT_EQ(f.events, std::vector<int32_t>{1});

  // Set up again, the cursors are reused and only stopped.
  page->Step = 3;
  f.player.SetupCursors();
  EXPECT_EQ(f.player.PageCursor.get(), page);
  EXPECT_EQ(page->Step, -1);
  sprite->Release();
}

// On the compositor, the cursor sprite comes from its registry, or else from the data
// archive, and the corner wait shows the page cursor over the screen, which "Msg" keeps for
// erasing the cursor.
TEST(ScnStep, CornerCursorOnTheCompositor) {
  testing_support::TempDir dir;
  std::vector<uint8_t> palette(1024, 0);
  palette[4 * 1 + 2] = 200;  // index 1: red 200
  tools::BalWriter w;
  w.Bitmap(tools::BalBitmap::Indexed(2, 2, {1, 1, 1, 1}, palette));
  tools::BalFrame show;
  show.command = tools::kBalShowCell;
  show.wait = 5;
  w.Animation("ページ送り", {show});
  tools::ArcWriter arc;
  arc.Add("DATA", "Cursor.bal", w.Build());
  ASSERT_TRUE(arc.Write(dir.File("data.arc")));

  // The compositor outlives the player, as in the game.
  TDIBBox box;
  box.CreateScreen(800, 600);
  ScnFixture f("file \"t\"\n.cornerwait\nwait 1000\n");
  TDIBUnit* msg = box.NewLayer(800, 600, "Msg");
  for (int y = 0; y < 600; ++y) std::memset(box.Screen->GetRow(y), 0x33, size_t(box.Screen->Stride));
  f.player.Box = &box;
  f.player.MsgUnit = msg;
  f.player.ScreenWidth = 800;
  f.player.ScreenHeight = 600;
  f.player.DataArchive = std::make_unique<TArcLoad>();
  ASSERT_TRUE(f.player.DataArchive->Open(dir.File("data.arc")));
  f.player.StartScenario("t");
  ASSERT_NE(box.FindBal("CURSOR"), nullptr);
  EXPECT_EQ(f.player.CursorSprite, box.FindBal("CURSOR"));
  EXPECT_EQ(f.player.DataArchive->Handle, -1);
  EXPECT_FALSE(f.player.ClickCursor);  // the sprite has no click animation
  ASSERT_TRUE(f.player.PageCursor);

  f.Frame();
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitCornerPage);
  EXPECT_EQ(TDIBBox::PixelAddress(box.Screen, 10, 10)[0], 0x33);       // the screen stays
  EXPECT_EQ(TDIBBox::PixelAddress(msg, 752, 552)[2], 0x33);            // kept in "Msg"
  EXPECT_EQ(TDIBBox::PixelAddress(box.Screen, 752, 552)[2], 200);      // the cursor
  EXPECT_EQ(box.EraseBack, msg);
  f.player.Advance();  // erases it again
  EXPECT_EQ(TDIBBox::PixelAddress(box.Screen, 752, 552)[2], 0x33);
  EXPECT_EQ(f.player.PageCursor->Step, -1);
}
