// CG layers, the screen update with its transitions, and the screen effects.
#include "engine/scenario/scn_play.h"

void TScnPlay::ParseLayerRecord(const uint8_t*) {}

void TScnPlay::DoTransition(const uint8_t*) {}

void TScnPlay::DoEffect(const uint8_t*) {}

void TScnPlay::TransitionStep() {}

void TScnPlay::ScrollLayer() {}

void TScnPlay::EffectStep() {}

void TScnPlay::ResetScreen() {
  WindowShown = false;
  if (OnWindowShow) OnWindowShow(false);
  State.SetLayerCount(0);
  State.SetPartCount(0);
  State.SetAnimationCount(0);
  State.SetButtonCount(0);
  for (int i = 0; i < int(ScnStateBlock::kWindowSlotCount); ++i) {
    WindowSlot slot = State.Window(i);
    slot.SetFlags(slot.Flags() & ~WindowSlot::kPageDrawn);
  }
  DisableWindowMenu();
  ClearLayers();
  RedrawRequest = true;
}

void TScnPlay::ClearLayers() {
  for (int i = 0; i < 8; ++i) State.Layer(i).SetState(0);
  State.SetLayerCount(0);
}

void TScnPlay::DetachScreen() {}
