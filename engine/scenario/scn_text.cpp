// Typing of text lines, and the two ways out of a text wait: Advance and Resume.
#include <cstring>

#include "engine/scenario/scn_play.h"

void TScnPlay::ReloadTypingDelay() { TypingDelay = AutoMode ? AutoTextSpeed : TextSpeed; }

void TScnPlay::Advance() {
  std::memset(VoiceRecord, 0, 4);
  ForgetVoice();
  switch (WaitState) {
    case kWaitCountdown:
      if (WaitCounter > 2) WaitCounter = 2;
      return;
    case kWaitClick:
      EraseCursor(ClickCursor.get());
      WaitState = kWaitAdvance;
      break;
    case kWaitCornerPage:
      // The corner wait shows the page cursor, so that is the one to take away.
      EraseCursor(PageCursor.get());
      WaitState = kWaitAdvance;
      break;
    case kWaitPage:
      EraseCursor(PageCursor.get());
      RedrawRequest = true;
      ClearLayoutPage();
      if (WindowSlot slot = State.Window(State.WindowIndex())) {
        slot.SetLineCount(0);
        slot.SetSpeaker("");
      }
      WaitState = kWaitAdvance;
      break;
    default:
      break;
  }
  if (WaitState == kWaitAdvance) {
    WaitState = kWaitRun;
    TypingCounter = 0;
    Running = true;
    StopVoiceLine();
    ReloadTypingDelay();
    Skipping = false;
  } else if (WaitState == kWaitTyping) {
    Skipping = true;
    TypingDelay = 0;
  }
}

void TScnPlay::Resume() {
  ForgetVoice();
  WaitState = kWaitRun;
  TypingCounter = 0;
  if (!Frameless) ResetLayoutLine();
  Running = true;
  ReloadTypingDelay();
  Skipping = false;
}

void TScnPlay::TypeStep() {
  if (TypingDelay > 0) {
    if (TypingCounter++ < TypingDelay) return;
    TypingCounter = 0;
  }
  // Without a window, or a window without a text layout, the line has nowhere to be typed:
  // it is over, and the next record runs.
  if (!CurrentWindow || !CurrentLayout) {
    WaitState = kWaitRun;
    return;
  }
}

void TScnPlay::DrawWindowOverlays() {
  if (!CurrentLayout) return;
  Fire(OnWindowDraw, this);
  RedrawRequest = true;
}
