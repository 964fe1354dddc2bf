/*
 * Checks how the compositor sets up, presents through and gives back a window's primary target,
 * using a fake presenter system that counts live objects and a window held in memory.
 * InitDirectDraw builds one presenter, one clipper and two surfaces, and the tests then compare
 * the compositor's fields, the window's target and the fake's counts. Failures are forced by
 * naming a step in the fake before the call. Presenting also needs a drawing target in TargetDC,
 * and whether the window's target is ready decides what gets copied and where.
 */
#include <gtest/gtest.h>

#include "engine/presentation/compositor/dib_box.h"
#include "platform/draw_target.h"
#include "platform/presenter.h"
#include "platform/headless/memory_draw_target.h"
#include "platform/headless/memory_window.h"
#include "platform/testing/fake_presenter.h"

using platform::FakePresenterSystem;
using Step = platform::FakePresenterSystem::Step;

namespace {

class DDrawTest : public ::testing::Test {
 protected:
  DDrawTest() : installed_(&presenters_) {}

  // Looks from both sides: the counts catch an object that leaked after its pointer was cleared,
  // and the null checks catch a pointer kept to an object already gone. The window must let go as
  // well, or it would go on showing a released surface.
  void ExpectNothingLeft() {
    EXPECT_EQ(presenters_.live_presenters, 0);
    EXPECT_EQ(presenters_.live_clippers, 0);
    EXPECT_EQ(presenters_.live_surfaces, 0);
    EXPECT_EQ(box_.DirectDraw, nullptr);
    EXPECT_EQ(box_.PrimarySurface, nullptr);
    EXPECT_EQ(box_.OffscreenSurface, nullptr);
    EXPECT_EQ(box_.Clipper, nullptr);
    EXPECT_FALSE(box_.DirectDrawReady);
    EXPECT_EQ(window_.PrimaryTarget(), nullptr);
  }

  // Declaration order matters: the fake exists before it is installed, and box_ comes last so that
  // it is destroyed first, while the window and the fake it releases into are still alive.
  FakePresenterSystem presenters_;
  platform::ScopedPresenterSystem installed_;
  platform::MemoryWindow window_{800, 600, 120, 80};
  TDIBBox box_;
};

TEST_F(DDrawTest, InitMakesOneOfEachAndTheWindowShowsThePrimaryTarget) {
  // The screen unit is deliberately another size than the target, so the 800 x 600 checks below
  // prove that the sizes come from the arguments of InitDirectDraw.
  box_.CreateScreen(640, 480);
  ASSERT_TRUE(box_.InitDirectDraw(&window_, 800, 600));
  EXPECT_TRUE(box_.DirectDrawReady);
  EXPECT_EQ(box_.Window, &window_);
  EXPECT_EQ(box_.ScreenWidth, 800);
  EXPECT_EQ(box_.ScreenHeight, 600);
  EXPECT_EQ(box_.OffscreenRect, (platform::Rect{0, 0, 800, 600}));
  EXPECT_EQ(box_.OffscreenSurface->Width(), 800);
  EXPECT_EQ(box_.OffscreenSurface->Height(), 600);
  EXPECT_EQ(window_.PrimaryTarget(), box_.PrimarySurface.get());
  EXPECT_TRUE(box_.LastError.empty());

  // Again on a ready compositor: the first set is released before the second is made.
  ASSERT_TRUE(box_.InitDirectDraw(&window_, 800, 600));
  EXPECT_EQ(presenters_.created_presenters, 2);
  EXPECT_EQ(presenters_.live_presenters, 1);
  EXPECT_EQ(presenters_.live_clippers, 1);
  EXPECT_EQ(presenters_.live_surfaces, 2);
  EXPECT_EQ(window_.PrimaryTarget(), box_.PrimarySurface.get());
}

TEST_F(DDrawTest, ReleaseIsIdempotent) {
  EXPECT_TRUE(box_.ReleaseDirectDraw()) << "on a released compositor";
  ASSERT_TRUE(box_.InitDirectDraw(&window_, 800, 600));
  EXPECT_TRUE(box_.ReleaseDirectDraw());
  ExpectNothingLeft();
  EXPECT_TRUE(box_.ReleaseDirectDraw());
  ExpectNothingLeft();
}

TEST_F(DDrawTest, EachFailingStepLeavesItsMessageAndNothingBehind) {
  struct Case {
    Step step;
    const char* message;
  } cases[] = {
      {Step::Create, "DirectDrawの初期化に失敗"},
      {Step::CooperativeLevel, "強調レベルの設定に失敗"},
      {Step::Clipper, "クリッパーの作成に失敗"},
      {Step::PrimarySurface, "プライマリサーフェスが作成できない"},
      {Step::Surface, "描画用サーフェスが作成できない"},
  };
  // Each round starts with a complete set in place, so the failing call has both the old set and
  // its own half-built one to clear away.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    presenters_.fail_at = Step::None;
    ASSERT_TRUE(box_.InitDirectDraw(&window_, 800, 600)) << "a ready set is released first";
    presenters_.fail_at = c.step;
    // Cleared so that a message left by an earlier round cannot satisfy the check.
    box_.LastError.clear();
    EXPECT_FALSE(box_.InitDirectDraw(&window_, 800, 600));
    EXPECT_EQ(box_.LastError, c.message);
    ExpectNothingLeft();
  }
}

TEST_F(DDrawTest, AMissingWindowFailsAtTheCooperativeLevel) {
  EXPECT_FALSE(box_.InitDirectDraw(nullptr, 800, 600));
  EXPECT_EQ(box_.LastError, "強調レベルの設定に失敗");
  ExpectNothingLeft();
}

TEST_F(DDrawTest, PresentWithoutATargetTouchesNothing) {
  box_.CreateScreen(800, 600);
  box_.Screen->AddDirtyBox(10, 10, 5, 5);
  ASSERT_TRUE(box_.InitDirectDraw(&window_, 800, 600));
  // White in the off-screen surface would show up in the primary target if Present copied anything
  // without a TargetDC.
  box_.OffscreenSurface->ColorFill(nullptr, 0xFFFFFF);
  int repaints = window_.invalidations;
  box_.NeedsPresent = true;
  box_.Present();
  box_.PresentIfNeeded();
  EXPECT_TRUE(box_.NeedsPresent);
  EXPECT_EQ(box_.Screen->Dirty.MinX, 10);
  // The dirty bounds are inclusive: 5 rows from row 10 end at 10 + 5 - 1 = 14.
  EXPECT_EQ(box_.Screen->Dirty.MaxY, 14);
  EXPECT_EQ(box_.PrimarySurface->Row(300)[1200], 0) << "the primary target is untouched";
  EXPECT_EQ(window_.invalidations, repaints);
}

TEST_F(DDrawTest, PresentWithATargetCopiesTheOffscreenSurfaceOrTheDirtyScreen) {
  box_.CreateScreen(800, 600);
  platform::MemoryDrawTarget target(800, 600);
  box_.TargetDC = &target;

  // Without the window's target: the screen's dirty rectangle, as PresentTo copies it.
  box_.Fill(nullptr, 9, 8, 7);
  // Leaves the 4 x 5 box at (2, 3) as the whole dirty area, so exactly one copy of that size is
  // due.
  box_.Screen->ResetDirty();
  box_.Screen->AddDirtyBox(2, 3, 4, 5);
  box_.NeedsPresent = true;
  box_.PresentIfNeeded();
  EXPECT_FALSE(box_.NeedsPresent);
  EXPECT_TRUE(box_.Screen->Dirty.Empty());
  ASSERT_EQ(target.copies.size(), 1u);
  EXPECT_EQ(target.copies[0].dx, 2);
  EXPECT_EQ(target.copies[0].w, 4);
  EXPECT_EQ(target.copies[0].h, 5);
  EXPECT_EQ(target.Pixel(2, 3)[2], 9);

  // With it: the off-screen surface onto the window's rectangle of the primary target.
  ASSERT_TRUE(box_.InitDirectDraw(&window_, 800, 600));
  box_.OffscreenSurface->ColorFill(nullptr, 0x112233);
  box_.NeedsPresent = true;
  box_.Present();
  EXPECT_FALSE(box_.NeedsPresent);
  EXPECT_EQ(box_.DestRect, window_.WindowRect());
  // Pixels are stored blue first: 0x112233 puts 0x33 in byte 0 and 0x11 in byte 2. Checking the
  // first and the very last pixel shows that the copy covers the whole surface.
  EXPECT_EQ(box_.PrimarySurface->Row(0)[0], 0x33);
  EXPECT_EQ(box_.PrimarySurface->Row(599)[799 * 3 + 2], 0x11);
  EXPECT_EQ(target.copies.size(), 1u) << "the drawing target is not used then";
}

}  // namespace
