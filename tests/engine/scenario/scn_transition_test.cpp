#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/scenario/scn_play.h"
#include "tests/engine/scenario/scn_picture_fixture.h"

using scn_test::PictureFixture;
using scn_test::pixel;
using scn_test::same_pixels;

namespace {

// The effect layer and picture A are shown; then B with C on layer 1 is loaded and body runs.
std::string scenario(const std::string& body) {
  return "file \"t\"\n"
         "layer 10 0 0 \"EF\\\\RULE\"\n"
         "layer 0 0 0 \"BG\\\\A\"\n"
         "show 0\n"
         "layer 0 0 0 \"BG\\\\B\"\n"
         "layer 1 0 0 \"CG\\\\C\"\n" +
         body + "event 1\nwait 1000\n";
}

bool strip_wipe(int n) { return n == 7 || n == 11 || n == 13 || n == 16 || (n >= 17 && n <= 20); }

// Runs frames until the event after the body: for each finished transition, the frames it
// drew before the frame that finished it. At each finish the screen and "Bg" must show the
// composed "Work"; a strip wipe's finishing frame requests no redraw.
std::vector<int> run_transitions(PictureFixture& t, int number) {
  TScnPlay& p = t.player();
  int redraws = 0, rebuilt = 0;
  p.OnRedraw = [&](TScnPlay*) { ++redraws; };
  p.OnScreenRebuilt = [&](TScnPlay*) { ++rebuilt; };
  t.f.CollectEvents();
  std::vector<int> runs;
  int drawn = 0;
  for (int frame = 0; frame < 400 && t.f.events.empty(); ++frame) {
    redraws = rebuilt = 0;
    const bool was_running = p.WaitState == TScnPlay::kWaitTransition;
    t.f.Frame();
    if (rebuilt > 0 || p.ScreenRebuilt) {
      runs.push_back(drawn);
      drawn = 0;
      EXPECT_TRUE(same_pixels(t.screen(), p.WorkUnit)) << "screen, finish " << runs.size();
      EXPECT_TRUE(same_pixels(p.BgUnit, p.WorkUnit)) << "Bg, finish " << runs.size();
      if (strip_wipe(number)) {
        EXPECT_EQ(redraws, 0) << "finish " << runs.size();
      }
    }
    if (p.WaitState == TScnPlay::kWaitTransition) {
      // The frame of the '~' record only sets the transition up and asks for no redraw; every
      // frame of the transition draws and asks for one.
      if (redraws == 0 && !was_running) continue;
      ++drawn;
      EXPECT_EQ(redraws, 1) << "frame " << frame;
    }
  }
  EXPECT_FALSE(t.f.events.empty()) << "the scenario did not go on";
  return runs;
}

}  // namespace

// Every transition number, normally and while skipping: the frames drawn before the finishing
// frame. '.'25 replays the last number with its own levels; after '~' 0 (no frames of its
// own) and after 23 with its layer gone it finishes at once.
TEST(ScnTransition, EveryNumberRunsToItsFinish) {
  struct Case {
    const char* body;
    int number;
    std::vector<int> normal, skip;
    int effect_level = 0;
  } cases[] = {
      {"show 5\n", 5, {8}, {2}},
      {"show 7\n", 7, {31}, {31}},
      {"show 11\n", 11, {30}, {30}},
      {"show 13\n", 13, {34}, {17}},
      {"show 16\n", 16, {41}, {21}},
      {"show 17\n", 17, {30}, {30}},
      {"show 18\n", 18, {30}, {30}},
      {"show 19\n", 19, {40}, {40}},
      {"show 20\n", 20, {40}, {40}},
      {"show 22\n", 22, {7}, {3}},
      {"show 23\n", 23, {15}, {7}},
      {"show 24\n", 24, {15}, {7}},
      {"show 23\n", 23, {7}, {7}, 1},
      {"show 25\n", 25, {15}, {1}},
      {"show 26\n", 26, {7}, {1}},
      {"show 27\n", 27, {3}, {1}},
      {"show 29\n", 29, {15}, {15}},
      {"show 38\n", 38, {31}, {15}},
      {"show 40\n", 40, {31}, {15}},
      {"show 41\n", 41, {38}, {19}},
      {"show 42\n", 42, {31}, {15}},
      {"show 43\n", 43, {15}, {3}},
      {"show 60\n", 60, {15}, {3}},
      {"show 61\n", 61, {15}, {3}},
      {"show 62\n", 62, {31}, {7}},
      {"show 63\n", 63, {31}, {7}},
      {"show 4\n", 4, {3}, {3}},
      {"show 100\n", 100, {3}, {3}},
      {"show -1\n", -1, {3}, {3}},
      {"show 27\n.reshow\n", 27, {3, 31}, {1, 31}},
      {"show 27\n.reshow\n", 27, {3, 3}, {1, 3}, 1},
      {"show 17\n.reshow\n", 17, {30, 0}, {30, 0}},
      {"show 23\n.reshow\n", 23, {15, 0}, {7, 0}},
      {"show 23\nlayer 1 0 0 \"\"\n.reshow\n", 23, {15, 0}, {7, 0}},
      {"show 60\n.reshow\n", 60, {15, 31}, {3, 31}},
      {"show 0\n.reshow\n", 0, {0}, {0}},
  };
  for (const Case& c : cases)
    for (bool skip : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.body << (skip ? "skipping" : "normal") << ", effect level "
                                        << c.effect_level);
      PictureFixture t(scenario(c.body));
      t.f.Load("t");
      t.player().ManualSkip = skip;
      t.player().SetEffectLevel(c.effect_level);
      EXPECT_EQ(run_transitions(t, c.number), skip ? c.skip : c.normal);
    }
}

// Updates that skip the transition show the composed picture in the frame of the '~' record
// and go on with the next record in the next frame; in gallery mode the player then waits for
// the user, after a transition as after an instant update.
TEST(ScnTransition, InstantUpdatesAndGalleryMode) {
  enum Switch { kNone, kFastForward, kEffectLevel2 };
  struct Case {
    const char* what;
    const char* body;
    Switch sw;
    int frames;           // transition frames before the update is shown
    bool waits;           // waits for Advance afterwards
    bool top_layer_composed = true;
  } cases[] = {
      {"'~' 0", "show 0\n", kNone, 0, false},
      {"fast-forward", "show 27\n", kFastForward, 0, false},
      {"effect level 2", "show 27\n", kEffectLevel2, 0, false},
      {"transitions off", ".transoff\nshow 27\n", kNone, 0, false},
      {"effect level 2 keeps the flying layer in the picture", "show 23\n", kEffectLevel2, 0, false},
      {"a flying layer is left out while it flies", "show 23\n", kNone, 15, false, false},
      {"gallery, instant", ".gallery 1\nshow 0\n", kNone, 0, true},
      {"gallery, cross-fade", ".gallery 1\nshow 27\n", kNone, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PictureFixture t(scenario(c.body));
    TScnPlay& p = t.player();
    t.f.RecordAll();
    t.f.CollectEvents();
    t.f.Load("t");
    p.FastForward = c.sw == kFastForward;
    p.SetEffectLevel(c.sw == kEffectLevel2 ? 2 : 0);
    t.f.Frame();  // picture A, shown at once
    t.f.log.clear();
    t.f.Frame();  // picture B and C, the update
    EXPECT_NE(std::find(t.f.log.begin(), t.f.log.end(), "OnWindowShow false"), t.f.log.end());
    // Layer 1 lies in "Work" unless it is flying in.
    EXPECT_EQ(pixel(p.WorkUnit, 300, 200)[2], c.top_layer_composed ? 77 : 200);
    for (int i = 0; c.frames > 0 && i < c.frames + 1; ++i) {
      EXPECT_EQ(p.WaitState, TScnPlay::kWaitTransition) << i;
      t.f.Frame();
    }
    EXPECT_TRUE(same_pixels(t.screen(), p.WorkUnit));
    EXPECT_TRUE(same_pixels(p.BgUnit, p.WorkUnit));
    EXPECT_EQ(pixel(t.screen(), 300, 200)[2], 77);
    EXPECT_EQ(p.WaitState, c.waits ? TScnPlay::kWaitAdvance : TScnPlay::kWaitRun);
    t.f.Frame();
    EXPECT_EQ(t.f.events.empty(), c.waits);
    if (c.waits) {
      p.Advance();
      t.f.Frame();
      EXPECT_FALSE(t.f.events.empty());
    }
  }
  // The shell's effect level is kept within 0..2.
  PictureFixture t(scenario(""));
  t.player().SetEffectLevel(7);
  EXPECT_EQ(t.player().EffectLevel, 2);
  t.player().SetEffectLevel(-1);
  EXPECT_EQ(t.player().EffectLevel, 0);
}

// Midway through a cross-fade the screen is the new picture blended over the old by the
// level of that frame (the fast row blend of the shell's set-up).
TEST(ScnTransition, CrossFadeMidway) {
  PictureFixture t(scenario("show 25\n"));
  t.f.Load("t");
  t.f.Frame();
  t.f.Frame();  // the '~'
  for (int i = 0; i < 7; ++i) t.f.Frame();  // levels 16 .. 112
  ASSERT_EQ(t.player().WaitState, TScnPlay::kWaitTransition);
  int wrong = 0;
  for (int y = 0; y < scn_test::kScreenH; y += 7)
    for (int x = 0; x < scn_test::kScreenW; x += 3) {
      uint8_t a[4], b[4];
      scn_test::picture_a(x, y, a);
      scn_test::picture_b(x, y, b);
      // Layer 1 (C) lies over B in the new picture.
      if (x >= 300 && x < 500 && y >= 200 && y < 300) b[0] = uint8_t(x - 300), b[1] = uint8_t(y - 200), b[2] = 77;
      for (int k = 0; k < 3; ++k) wrong += pixel(t.screen(), x, y)[k] != uint8_t((b[k] * 112 + a[k] * 143) >> 8);
    }
  EXPECT_EQ(wrong, 0);
}

// The flying layer is placed, scaled by the level, about the screen centre (23) or its own
// centre (24); C is 200 x 100 at (300, 200). The first frame's level is 976.
TEST(ScnTransition, FlyingLayerPlacement) {
  struct Case {
    int number;
    int left, top;  // where the scaled layer's top-left corner lies (762 x 381)
  } cases[] = {{23, 19, -81}, {24, 19, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    PictureFixture t(scenario("show " + std::to_string(c.number) + "\n"));
    t.f.Load("t");
    for (int i = 0; i < 3; ++i) t.f.Frame();
    // Scaled pixel (sx, sy) shows layer pixel (sx * 200 / 762, sy * 100 / 381).
    for (int sy : {0, 200, 380})
      for (int sx : {0, 400, 761}) {
        const int x = c.left + sx, y = c.top + sy;
        if (y < 0) continue;
        SCOPED_TRACE(::testing::Message() << sx << ", " << sy);
        const uint8_t* p = pixel(t.screen(), x, y);
        EXPECT_EQ(p[0], sx * 200 / 762);
        EXPECT_EQ(p[1], sy * 100 / 381);
        EXPECT_EQ(p[2], 77);
      }
    // Left of it, the new picture without the layer.
    EXPECT_EQ(pixel(t.screen(), c.left - 1, std::max(c.top, 0))[2], 200);
  }
}

// The vertical strips read skipping every frame: switching it on midway speeds them up.
TEST(ScnTransition, VerticalStripsFollowSkippingFrameByFrame) {
  struct Case {
    int number, frames;
  } cases[] = {{13, 22}, {16, 26}};  // 10 normal frames, then skipping
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    PictureFixture t(scenario("show " + std::to_string(c.number) + "\n"));
    t.f.Load("t");
    t.f.Frame();
    t.f.Frame();
    int frames = 0;
    while (t.player().WaitState == TScnPlay::kWaitTransition && frames < 100) {
      if (frames == 10) t.player().ManualSkip = true;
      t.f.Frame();
      if (t.player().WaitState == TScnPlay::kWaitTransition) ++frames;
    }
    EXPECT_EQ(frames, c.frames);
  }
}

// The finish brings a frameless layout's window back and tells the host; a '.'24 before the
// update has the windows redrawn instead, once.
TEST(ScnTransition, FinishShowsTheWindowAgain) {
  struct Case {
    const char* what;
    const char* body;
    bool frameless;
    std::vector<std::string> hooks;  // fired in the finishing frame
    bool shown;
  } cases[] = {
      {"framed", "show 27\n", false, {}, false},
      {"frameless", "show 27\n", true, {"OnWindowChange", "OnFileChange t"}, true},
      {"windows to redraw", ".reshowwindows\nshow 27\n", true, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PictureFixture t(scenario(c.body));
    TScnPlay& p = t.player();
    t.f.Load("t");
    p.Frameless = c.frameless;
    t.f.Frame();
    t.f.Frame();
    t.f.Frame();
    t.f.Frame();
    t.f.Frame();  // the third frame of the fade
    ASSERT_EQ(p.WaitState, TScnPlay::kWaitTransition);
    EXPECT_EQ(p.ReshowWindows, c.hooks.empty() && c.frameless);
    std::vector<std::string> hooks;
    p.OnWindowChange = [&](TScnPlay*) { hooks.push_back("OnWindowChange"); };
    p.OnFileChange = [&](const char* f) {
      hooks.push_back(std::string("OnFileChange ") + f);
      return 0;
    };
    t.f.Frame();
    EXPECT_EQ(p.WaitState, TScnPlay::kWaitRun);
    EXPECT_EQ(hooks, c.hooks);
    EXPECT_EQ(p.WindowShown, c.shown);
    EXPECT_FALSE(p.ReshowWindows);
  }
}

// A rule wipe without a fit effect layer (none, another depth, smaller than the screen)
// finishes in its first frame and shows the new picture, also when '.'25 replays it.
TEST(ScnTransition, RuleWipesWithoutAFitRule) {
  struct Case {
    const char* what;
    const char* effect;  // the record for layer 10
    int number;
  } cases[] = {
      {"no effect layer", "layer 10 0 0 \"\"\n", 60},
      {"24-bit rule", "layer 10 0 0 \"EF\\\\DEEP\"\n", 61},
      {"rule of 400 x 300", "layer 10 0 0 \"EF\\\\SMALL\"\n", 62},
      {"rule of 400 x 300, soft", "layer 10 0 0 \"EF\\\\SMALL\"\n", 63},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string show = "show " + std::to_string(c.number) + "\n";
    PictureFixture t(scenario(std::string(c.effect) + show + ".reshow\n"));
    t.f.Load("t");
    EXPECT_EQ(run_transitions(t, c.number), (std::vector<int>{0, 0}));
    EXPECT_EQ(pixel(t.screen(), 10, 10)[2], 200);
  }
}
