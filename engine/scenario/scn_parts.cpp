// Parts and animations drawn over the picture, the part wipe-in and TX0 movies.
#include "engine/presentation/dib_box.h"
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
  if (!cursor) return;
  if (Box) Box->EraseAnim(cursor);
  cursor->Step = -1;
}

void TScnPlay::StepCursor(SOANM* cursor) { StepAnimation(cursor); }

namespace {
void start_cursor(SOANM* cursor) {
  cursor->Step = 0;
  cursor->Wait = -1;
  cursor->Shown = nullptr;
}
}  // namespace

// The screen comes back from "Msg" (the picture with the window), which then is what a
// cursor is erased from.
void TScnPlay::RestoreFromMsg() {
  if (!Box || !MsgUnit) return;
  Box->Draw(nullptr, MsgUnit, 0, 0);
  Box->EraseBack = MsgUnit;
}

void TScnPlay::PlaceClickCursor() {
  if (!ClickCursor) return;
  start_cursor(ClickCursor.get());
  RestoreFromMsg();
}

void TScnPlay::PlacePageCursor() {
  if (!PageCursor) return;
  start_cursor(PageCursor.get());
  RestoreFromMsg();
}

void TScnPlay::PlaceCornerCursor() {
  SOANM* cursor = PageCursor.get();
  if (!cursor) return;
  start_cursor(cursor);
  cursor->X = ScreenWidth - 48;
  cursor->Y = ScreenHeight - 48;
  RestoreFromMsg();
}

TBal* TScnPlay::FindCursorSprite() {
  if (!Box) return CursorSprite;
  TBal* bal = Box->FindBal("CURSOR");
  if (!bal && DataArchive && DataArchive->FindIndex("DATA\\Cursor.bal") >= 0) {
    Box->LoadBal(DataArchive->Handle, "CURSOR");
    DataArchive->DetachHandle();
    bal = Box->FindBal("CURSOR");
  }
  return bal;
}

void TScnPlay::FindNamePlates() {}

void TScnPlay::SetAnimationBackdrop() {
  if (Box) Box->EraseBack2 = LayerUnits[0];
}

bool TScnPlay::StepAnimation(SOANM* anim) { return Box && Box->StepAnim(anim); }

bool TScnPlay::MoviePlaying() { return Box && Box->MoviePlaying; }
