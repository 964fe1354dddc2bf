// CG layers, the screen update with its transitions, and the screen effects.
#include "engine/presentation/dib_box.h"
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

void TScnPlay::DetachScreen() {
  if (!Box) return;
  auto drop = [this](TDIBUnit*& unit) {
    if (!unit) return;
    if (Box->EraseBack == unit) Box->EraseBack = nullptr;
    if (Box->EraseBack2 == unit) Box->EraseBack2 = nullptr;
    Box->DeleteLayer(unit);
    unit = nullptr;
  };
  for (TDIBUnit*& unit : LayerUnits) drop(unit);
  for (TDIBUnit** unit : {&BgUnit, &MsgUnit, &WorkUnit, &FadeUnit, &EffectUnit}) drop(*unit);
}
