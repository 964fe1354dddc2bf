// Skip, read-text skip, auto mode and the speed settings.
#include "engine/scenario/scn_play.h"

void TScnPlay::SetSkip(bool on) {
  if (!Running) return;
  if (on) {
    if (SkipReadLimit && SkipRead && !AlreadyRead) return;
    if (!ManualSkip) {
      StopVoiceLine();
      ManualSkip = true;
      NotifyWindowChange();
    }
    SetWindowMenuSkip(true);
  } else {
    ManualSkip = false;
    SetWindowMenuSkip(false);
    NotifyWindowChange();
  }
}

bool TScnPlay::CtrlSkipOn() {
  if (SkipReadLimit && SkipRead && !AlreadyRead) return false;
  StopVoiceLine();
  SetSkip(true);
  NotifyWindowChange();
  return true;
}

void TScnPlay::CtrlSkipOff() {
  SetSkip(false);
  NotifyWindowChange();
}

void TScnPlay::SetSkipRead(bool on) {
  SkipRead = on;
  if (!on || SkipReadLimit) return;
  Skipping = true;
  TypingDelay = 0;
  if (WaitState == kWaitPage) Advance();
}

void TScnPlay::SetAutoMode(bool on) { AutoMode = on; }

namespace {
int32_t clamp_speed(int32_t v) { return v < -1 ? 0 : v > 100 ? 100 : v; }
}  // namespace

void TScnPlay::SetTextSpeed(int32_t v) {
  TextSpeed = clamp_speed(v);
  TypingCounter = 0;
  Skipping = false;
}

void TScnPlay::SetAutoTextSpeed(int32_t v) {
  AutoTextSpeed = clamp_speed(v);
  TypingCounter = 0;
  Skipping = false;
}

void TScnPlay::SetAutoWait(int32_t v) {
  AutoWait = clamp_speed(v);
  TypingCounter = 0;
  Skipping = false;
}

void TScnPlay::SetSpareWait(int32_t v) { SpareWait = clamp_speed(v); }
