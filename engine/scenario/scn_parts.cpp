// Parts and animations drawn over the picture, and the part wipe-in.
#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/sprite/soanm.h"
#include "engine/scenario/scn_play.h"

void TScnPlay::DoParts(const uint8_t*) {}

void TScnPlay::ClearAnimations() {
  Animations.clear();
  State.SetAnimationCount(0);
  WaitAnimation = nullptr;
}

void TScnPlay::FreePartsFiles() { PartsFiles.clear(); }

void TScnPlay::WipeStep() {}

void TScnPlay::SetAnimationBackdrop() {
  if (Box) Box->EraseBack2 = LayerUnits[0];
}

bool TScnPlay::StepAnimation(SOANM* anim) { return Box && Box->StepAnim(anim); }
