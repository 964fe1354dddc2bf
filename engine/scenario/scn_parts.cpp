// Parts and animations drawn over the picture, the part wipe-in and TX0 movies.
#include "engine/presentation/soanm.h"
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

// Cursors are animations of the "CURSOR" sprite file; a stopped one (step -1) is not shown.
bool TScnPlay::CursorShown(const SOANM* cursor) const { return cursor && cursor->Step != -1; }

void TScnPlay::EraseCursor(SOANM* cursor) {
  if (cursor) cursor->Step = -1;
}

void TScnPlay::StepCursor(SOANM* cursor) { StepAnimation(cursor); }

namespace {
void start_cursor(SOANM* cursor) {
  if (!cursor) return;
  cursor->Step = 0;
  cursor->Wait = -1;
  cursor->Shown = nullptr;
}
}  // namespace

void TScnPlay::PlaceClickCursor() { start_cursor(ClickCursor.get()); }

void TScnPlay::PlacePageCursor() { start_cursor(PageCursor.get()); }

void TScnPlay::PlaceCornerCursor() {
  SOANM* cursor = PageCursor.get();
  if (!cursor) return;
  start_cursor(cursor);
  cursor->X = ScreenWidth - 48;
  cursor->Y = ScreenHeight - 48;
}

TBal* TScnPlay::FindCursorSprite() { return CursorSprite; }

void TScnPlay::FindNamePlates() {}

void TScnPlay::SetAnimationBackdrop() {}

bool TScnPlay::StepAnimation(SOANM*) { return false; }

bool TScnPlay::MoviePlaying() { return false; }
