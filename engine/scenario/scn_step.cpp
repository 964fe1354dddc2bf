// The step: once per frame (and many more times, without drawing, while skipping) it takes
// the pending input and runs the wait-state machine.
#include <memory>

#include "engine/presentation/sprite/bal.h"
#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/sprite/soanm.h"
#include "engine/scenario/scn_play.h"
#include "platform/clock.h"

bool TScnPlay::Step(bool draw) {
  // The record cap counts per step; a step that did not trip it lets the next trip log again.
  if (step_records_ < kStepRecordCap) cap_reported_ = false;
  step_records_ = 0;
  ScreenRebuilt = false;
  for (;;) {
    DrawThisStep = draw;
    ProcessMove();
    ProcessClick();
    if (WaitState == kWaitHost) {
      if (!MoviePlaying()) WaitState = kWaitRun;
      return true;
    }
    if (!Running || Paused) {
      if (RedrawRequest) NotifyRedraw();
      return false;
    }
    if (WindowHiddenByUser) {
      if (RedrawRequest) NotifyRedraw();
      return true;
    }
    Skipping = ManualSkip || (!SkipReadLimit && SkipRead && AlreadyRead);
    if (Skipping) TypingDelay = 0;
    if (WaitCounter < 0) ++WaitCounter;
    else if (WaitCounter > 0) --WaitCounter;
    if (!RunWaitState()) break;
    // Re-runs count against the cap too, so that no state can keep a step from ending.
    if (++step_records_ >= kStepRecordCap) break;
  }
  if (draw) AnimationStep();
  if (RedrawRequest) NotifyRedraw();
  return false;
}

bool TScnPlay::RunWaitState() {
  if (WaitState != last_action_state_) {
    WaitStarted = false;
    last_action_state_ = WaitState;
  }
  switch (WaitState) {
    case kWaitAdvance:
      if (Skipping) Resume();
      if (AutoMode && !VoiceLinePlaying()) {
        WaitCounter = 4;
        WaitState = kWaitCountdown;
      }
      return false;
    case kWaitRun:
      return Execute();
    case kWaitTyping:
      TypeStep();
      DrawWindowOverlays();
      return TextSpeed == 0;
    case kWaitTransition:
      TransitionStep();
      return false;
    case kWaitScroll:
      ScrollLayer();
      return false;
    case kWaitCountdown:
      if (WaitCounter == 0) Resume();
      return false;
    case kWaitAnimation:
      AnimationWaitStep();
      return false;
    case kWaitClick:
      ClickWaitStep();
      return false;
    case kWaitPage:
      PageWaitStep();
      return false;
    case kWaitTimer:
      if (platform::time_reached(platform::time_get_time(), uint32_t(WaitUntil))) WaitState = kWaitRun;
      return false;
    case kWaitWipe:
      WipeStep();
      return false;
    case kWaitMovie:
      MovieStep();
      return false;
    case kWaitEffect:
      EffectStep();
      return false;
    case kWaitCornerPage:
      CornerWaitStep();
      return false;
    case kWaitEnded:
      Paused = true;
      Fire(OnEnd, nullptr);
      return false;
    default:  // 5, 8, 9 and the choice wait do nothing
      return false;
  }
}

void TScnPlay::AnimationWaitStep() {
  if (WaitAnimation && WaitAnimation->Step != -1) return;
  if (WaitAnimation) {
    DrawBgToScreen();
    WaitAnimation = nullptr;
  }
  WaitState = kWaitAdvance;
  Advance();
}

// The first step of a wait that is not skipped shows its cursor and sets the auto-mode
// count. With a cursor that is the step where the cursor is not shown yet; without one, the
// player's own marker tells, so that auto mode counts the same way.
bool TScnPlay::FirstWaitStep(const SOANM* cursor) {
  bool first = cursor ? !CursorShown(cursor) : !WaitStarted;
  WaitStarted = true;
  return first;
}

void TScnPlay::ClickWaitStep() {
  if (!CurrentLayout) return;
  SOANM* cursor = ClickCursor.get();
  if (!Skipping) {
    if (FirstWaitStep(cursor)) {
      if (cursor) PlaceClickCursor();
      WaitCounter = AutoMode ? 15 : 0;
    }
    if (cursor) {
      StepCursor(cursor);
      RedrawRequest = true;
    }
  }
  if (AutoMode && !VoiceLinePlaying()) {
    if (WaitCounter == 0) {
      WaitCounter = 4;
      Advance();
      EraseCursor(cursor);
    } else {
      --WaitCounter;
    }
  }
}

void TScnPlay::PageWaitStep() {
  if (!CurrentLayout) return;
  ResetLayoutLine();
  SOANM* cursor = PageCursor.get();
  if (Skipping && CursorShown(cursor)) EraseCursor(cursor);
  if (!Skipping) {
    if (FirstWaitStep(cursor)) {
      if (cursor) PlacePageCursor();
      // An AutoWait of -1 gives a count that never reaches 0: auto mode then leaves the page
      // to the user.
      WaitCounter = AutoMode ? 2 * AutoWait : 0;
    }
    if (cursor) {
      if (DrawThisStep) StepCursor(cursor);
      RedrawRequest = true;
    }
  }
  if (AutoMode) {
    if (VoiceLinePlaying()) {
      if (WaitCounter > 0) --WaitCounter;
    } else if (WaitCounter != 0) {
      --WaitCounter;
    } else {
      WaitState = kWaitRun;
      ReloadTypingDelay();
      ForgetVoice();
      EraseCursor(cursor);
      EmptyCurrentSlot();
      ClearLayoutPage();
      DisableWindowMenu();
    }
  }
  if (Skipping) {
    WaitState = kWaitRun;
    ForgetVoice();
    ClearLayoutPage();
    if (CurrentWindow) {
      CurrentWindow.SetSpeaker("");
      CurrentWindow.SetLineCount(0);
    }
  }
}

void TScnPlay::CornerWaitStep() {
  SOANM* cursor = PageCursor.get();
  if (!cursor) return;
  if (!CursorShown(cursor)) PlaceCornerCursor();
  StepCursor(cursor);
  RedrawRequest = true;
}

void TScnPlay::NotifyRedraw() {
  if (ScreenRebuilt) {
    Fire(OnScreenRebuilt, this);
    ScreenRebuilt = false;
  }
  Fire(OnBeforeRedraw, this);
  Fire(OnRedraw, this);
  RedrawRequest = false;
}

void TScnPlay::FlushText() {
  if (WaitState != kWaitTyping) return;
  int32_t delay = TypingDelay;
  TypingDelay = 0;
  TypeStep();
  TypingDelay = delay;
}

void TScnPlay::SetupCursors() {
  WaitStarted = false;
  CursorSprite = FindCursorSprite();
  FindNamePlates();
  ClickCursorAnim = PageCursorAnim = -1;
  if (!CursorSprite) return;
  auto make = [&](OwnedPtr<SOANM>& cursor, int32_t& anim, const char* name) {
    int32_t index = CursorSprite->FindAnimation(name);
    if (index >= 0) anim = index;
    if (cursor) {
      cursor->Step = -1;
      return;
    }
    if (index < 0) return;
    cursor = own(new SOANM);
    cursor->SetBal(CursorSprite);
    cursor->AnimIndex = index;
    cursor->Step = -1;
  };
  make(ClickCursor, ClickCursorAnim, "クリック");
  make(PageCursor, PageCursorAnim, "ページ送り");
}

void TScnPlay::AnimationStep() {
  if (WaitState == kWaitTransition || WaitState == kWaitEffect) return;
  SetAnimationBackdrop();
  for (OwnedPtr<SOANM>& anim : Animations) {
    if (!anim) continue;
    if (!StepAnimation(anim.get())) {
      anim->Step = -1;
    } else {
      DrawComposedWindow();
      RedrawRequest = true;
    }
  }
  for (std::unique_ptr<tagSBUTTON>& button : ButtonList) {
    if (button->Kind != 2 || !button->Animation) continue;
    StepAnimation(button->Animation.get());
    RedrawRequest = true;
  }
}

void TScnPlay::DrawBgToScreen() {
  if (Box && BgUnit) Box->Draw(nullptr, BgUnit, 0, 0);
}
