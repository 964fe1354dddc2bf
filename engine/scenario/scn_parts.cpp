// Parts and animations drawn over the picture, the part wipe-in and TX0 movies.
#include "engine/scenario/scn_play.h"

void TScnPlay::DoParts(const uint8_t*) {}

void TScnPlay::ClearAnimations() {
  Animations.clear();
  State.SetAnimationCount(0);
  WaitAnimation = nullptr;
}

void TScnPlay::FreePartsFiles() { PartsFiles.clear(); }

void TScnPlay::WipeStep() {}

void TScnPlay::MovieStep() {}

// Cursors are sprite animations made by SetupCursors from the "CURSOR" sprite file.
bool TScnPlay::CursorShown(const SOANM*) const { return false; }

void TScnPlay::EraseCursor(SOANM*) {}

void TScnPlay::StepCursor(SOANM*) {}
