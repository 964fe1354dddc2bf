#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/scenario/scn_play.h"
#include "tests/engine/scenario/scn_picture_fixture.h"

using scn_test::kScreenH;
using scn_test::kScreenW;
using scn_test::PictureFixture;
using scn_test::pixel;
using scn_test::same_pixels;

namespace {

// Picture A is shown (screen, "Bg" and "Work" hold it), then the body runs.
std::string scenario(const std::string& body) {
  return "file \"t\"\nlayer 0 0 0 \"BG\\\\A\"\nshow 0\n" + body + "event 1\nwait 1000\n";
}

std::unique_ptr<TDIBUnit> copy_of(const TDIBUnit* u) { return std::unique_ptr<TDIBUnit>(u->Clone()); }

// What one frame of a running effect left.
struct EffectFrame {
  std::unique_ptr<TDIBUnit> screen;
  TDirtyRect dirty;
  int redraws = 0;
};

// Runs the scenario until the event after the body; the frames that began in the effect
// state, each with the screen it left.
std::vector<EffectFrame> run_effect(PictureFixture& t) {
  TScnPlay& p = t.player();
  int redraws = 0;
  p.OnRedraw = [&](TScnPlay*) { ++redraws; };
  t.f.CollectEvents();
  std::vector<EffectFrame> frames;
  for (int n = 0; n < 200 && t.f.events.empty(); ++n) {
    const bool in_effect = p.WaitState == TScnPlay::kWaitEffect;
    redraws = 0;
    t.screen()->ResetDirty();
    t.f.Frame();
    if (in_effect) frames.push_back({copy_of(t.screen()), t.screen()->Dirty, redraws});
  }
  EXPECT_FALSE(t.f.events.empty()) << "the scenario did not go on";
  return frames;
}

bool colour_everywhere(const TDIBUnit* u, uint8_t b, uint8_t g, uint8_t r) {
  for (int y = 0; y < u->Height; ++y)
    for (int x = 0; x < u->Width; ++x) {
      const uint8_t* px = pixel(u, x, y);
      if (px[0] != b || px[1] != g || px[2] != r) return false;
    }
  return true;
}

bool whole_screen(const TDirtyRect& d) {
  return d.MinX == 0 && d.MinY == 0 && d.MaxX == kScreenW - 1 && d.MaxY == kScreenH - 1;
}

}  // namespace

// Every effect number: the frames it runs, what the screen and "Bg" hold when the script goes
// on, and a redraw in every frame. Numbers without an effect end in their first frame.
TEST(ScnEffects, EveryNumberRunsItsFramesAndEnds) {
  enum Result { kPicture, kNegative, kWhite, kRed, kBlue };
  struct Case {
    int number;
    int frames;
    Result screen;
  } cases[] = {
      {0, 7, kPicture}, {1, 1, kNegative}, {2, 1, kPicture},  {3, 1, kWhite}, {4, 1, kRed},
      {5, 1, kBlue},    {6, 31, kPicture}, {7, 1, kPicture},  {-1, 1, kPicture}, {100, 1, kPicture},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("effect " + std::to_string(c.number));
    PictureFixture t(scenario("effect " + std::to_string(c.number) + "\n"));
    TScnPlay& p = t.player();
    t.f.Load("t");
    t.f.Frame();  // the picture is shown; the effect record runs in the next frame
    const auto picture = copy_of(p.BgUnit);
    const std::vector<EffectFrame> frames = run_effect(t);
    ASSERT_EQ(int(frames.size()), c.frames);
    for (const EffectFrame& f : frames) EXPECT_EQ(f.redraws, 1);
    EXPECT_EQ(p.WaitState, TScnPlay::kWaitCountdown);  // the 'wait' after the event
    EXPECT_EQ(p.TransitionNo, c.number);

    const TDIBUnit* screen = t.screen();
    switch (c.screen) {
      case kPicture:
        EXPECT_TRUE(same_pixels(screen, picture.get()));
        EXPECT_TRUE(same_pixels(p.BgUnit, picture.get()));
        break;
      case kNegative: {
        // The negative stays in "Bg" too.
        EXPECT_TRUE(same_pixels(screen, p.BgUnit));
        const uint8_t* was = pixel(picture.get(), 123, 45);
        const uint8_t* now = pixel(p.BgUnit, 123, 45);
        EXPECT_EQ(now[0], uint8_t(~was[0]));
        EXPECT_EQ(now[1], uint8_t(~was[1]));
        EXPECT_EQ(now[2], uint8_t(~was[2]));
        break;
      }
      case kWhite:
      case kRed:
      case kBlue:
        // The flash stays on the screen while the script goes on; the picture stays in "Bg".
        EXPECT_TRUE(colour_everywhere(screen, c.screen == kRed ? 0 : 255, c.screen == kWhite ? 255 : 0,
                                      c.screen == kBlue ? 0 : 255));
        EXPECT_TRUE(whole_screen(frames.back().dirty));
        EXPECT_TRUE(same_pixels(p.BgUnit, picture.get()));
        break;
    }
  }
}

// The quake stretches "Bg" less 8 pixels on every side over the screen, the rectangle moved by
// the frame's offset, counted from the picture's bottom-left pixel; the seventh frame shows
// the plain picture.
TEST(ScnEffects, QuakeShakesTheStretchedPicture) {
  PictureFixture t(scenario("effect 0\n"));
  TScnPlay& p = t.player();
  t.f.Load("t");
  t.f.Frame();
  const std::vector<EffectFrame> frames = run_effect(t);
  ASSERT_EQ(frames.size(), 7u);
  const int offsets[6][2] = {{-2, -8}, {0, 8}, {2, -4}, {0, 4}, {-2, -2}, {0, 2}};
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE("frame " + std::to_string(k + 1));
    const TDIBUnit* screen = frames[size_t(k)].screen.get();
    // The screen's bottom-left pixel is the rectangle's lower-left corner of "Bg"; its top
    // right one lies W - 16 and H - 16 pixels further in, less one source pixel.
    const int x0 = 8 + offsets[k][0], y0 = kScreenH - 1 - (8 + offsets[k][1]);
    EXPECT_EQ(pixel(screen, 0, kScreenH - 1)[0], pixel(p.BgUnit, x0, y0)[0]);
    EXPECT_EQ(pixel(screen, 0, kScreenH - 1)[1], pixel(p.BgUnit, x0, y0)[1]);
    EXPECT_EQ(pixel(screen, kScreenW - 1, 0)[0], pixel(p.BgUnit, x0 + kScreenW - 17, y0 - (kScreenH - 17))[0]);
    EXPECT_EQ(pixel(screen, kScreenW - 1, 0)[1], pixel(p.BgUnit, x0 + kScreenW - 17, y0 - (kScreenH - 17))[1]);
    EXPECT_TRUE(whole_screen(frames[size_t(k)].dirty));
  }
  EXPECT_TRUE(same_pixels(frames[6].screen.get(), p.BgUnit));
}

TEST(ScnEffects, NegativeTwiceGivesThePictureBack) {
  PictureFixture t(scenario("effect 1\neffect 1\n"));
  TScnPlay& p = t.player();
  t.f.Load("t");
  t.f.Frame();
  const auto picture = copy_of(p.BgUnit);
  const std::vector<EffectFrame> frames = run_effect(t);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_FALSE(same_pixels(frames[0].screen.get(), picture.get()));
  EXPECT_EQ(pixel(frames[0].screen.get(), 7, 9)[2], uint8_t(~pixel(picture.get(), 7, 9)[2]));
  EXPECT_TRUE(same_pixels(frames[1].screen.get(), picture.get()));
  EXPECT_TRUE(same_pixels(p.BgUnit, picture.get()));
}

// The mosaic pulse shows the unchanged "Work" first (block size 1), then blocks of 2 to 16
// pixels and back to 2, then the plain picture; its last mosaic stays in "Work".
TEST(ScnEffects, MosaicPulseBlockSizes) {
  PictureFixture t(scenario("effect 6\n"));
  TScnPlay& p = t.player();
  t.f.Load("t");
  t.f.Frame();
  const auto picture = copy_of(p.BgUnit);
  const std::vector<EffectFrame> frames = run_effect(t);
  ASSERT_EQ(frames.size(), 31u);
  TDIBUnit reference;
  reference.Create(kScreenW, kScreenH, 24);
  for (int k = 0; k < 30; ++k) {
    const int size = k + 1 < 16 ? k + 1 : 31 - k;
    SCOPED_TRACE("frame " + std::to_string(k + 1) + ", block size " + std::to_string(size));
    if (size < 2) {
      EXPECT_TRUE(same_pixels(frames[size_t(k)].screen.get(), picture.get()));
      continue;
    }
    t.box()->Mosaic(&reference, picture.get(), size);
    EXPECT_TRUE(same_pixels(frames[size_t(k)].screen.get(), &reference));
  }
  EXPECT_TRUE(same_pixels(frames[30].screen.get(), picture.get()));
  EXPECT_TRUE(same_pixels(p.WorkUnit, &reference));  // the block size 2 of the 30th frame
}

// At the start the open windows' pages must be set up again and the window is hidden; at the
// end the window is reported hidden again and the link word under the mouse is hovered once
// the effect's state has ended.
TEST(ScnEffects, HidesTheWindowAndHoversAtTheEnd) {
  PictureFixture t(scenario("effect 2\n"));
  TScnPlay& p = t.player();
  t.f.RecordAll();
  t.f.Load("t");
  t.f.Frame();
  for (int i = 0; i < 3; ++i) p.State.Window(i).SetFlags(WindowSlot::kPageDrawn | WindowSlot::kPageMark);
  p.State.SetWindowCount(2);
  p.WindowShown = p.WindowFrameDrawn = true;
  auto link = std::make_unique<LINKWORDS>();
  link->X0 = 10, link->Y0 = 10, link->X1 = 50, link->Y1 = 30;
  p.LinkList.push_back(std::move(link));
  p.MouseX = 20, p.MouseY = 20;
  t.f.log.clear();

  t.f.Frame();
  ASSERT_EQ(p.WaitState, TScnPlay::kWaitEffect);
  EXPECT_EQ(p.State.Window(0).Flags(), WindowSlot::kPageMark);
  EXPECT_EQ(p.State.Window(1).Flags(), WindowSlot::kPageMark);
  EXPECT_EQ(p.State.Window(2).Flags(), WindowSlot::kPageDrawn | WindowSlot::kPageMark);
  EXPECT_FALSE(p.WindowShown);
  EXPECT_FALSE(p.WindowFrameDrawn);
  EXPECT_EQ(t.f.log, std::vector<std::string>{"OnWindowShow false"});
  EXPECT_EQ(p.HoverLink, nullptr);

  t.f.log.clear();
  p.WindowShown = true;
  t.f.Frame();
  EXPECT_EQ(p.WaitState, TScnPlay::kWaitRun);
  EXPECT_FALSE(p.WindowShown);
  EXPECT_EQ(t.f.log, (std::vector<std::string>{"OnWindowShow false", "OnBeforeRedraw", "OnRedraw"}));
  EXPECT_EQ(p.HoverLink, p.LinkList[0].get());
}

// Under fast-forward the dispatcher drops the record: no effect, no state, no number.
TEST(ScnEffects, FastForwardDropsTheRecord) {
  PictureFixture t(scenario("effect 3\n"));
  TScnPlay& p = t.player();
  t.f.Load("t");
  t.f.Frame();
  const auto picture = copy_of(t.screen());
  p.FastForward = true;
  p.TransitionNo = 55;
  t.f.CollectEvents();
  t.f.Frame();
  EXPECT_EQ(t.f.events, std::vector<int32_t>{1});
  EXPECT_EQ(p.TransitionNo, 55);
  EXPECT_TRUE(same_pixels(t.screen(), picture.get()));
}
