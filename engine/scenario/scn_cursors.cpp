// The click and page cursors: animations of the "CURSOR" sprite file shown while the player
// waits for a click or a page.
#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/sprite/soanm.h"
#include "engine/scenario/scn_play.h"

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

// A cursor is erased from "Msg", so "Msg" takes the screen as the cursor first shows: the
// page with all the text typed so far. (Bringing the screen back from "Msg" instead would
// wipe every line typed since the page started.)
void TScnPlay::PlaceClickCursor() {
  SOANM* cursor = ClickCursor.get();
  if (!cursor) return;
  start_cursor(cursor);
  if (tagTXTLAYOUT* l = CurrentLayout) {
    // After the typed text while the line has room, else at the start of the next line.
    if (l->Column < 2 * l->Columns) {
      cursor->X = l->PenX;
      cursor->Y = l->PenY;
    } else {
      cursor->X = l->LineStartX;
      cursor->Y = l->PenY + l->LineSpacing + l->PixelSize() - l->CharHeight;
    }
    cursor->X += 8;
  }
  KeepScreenInMsg();
}

void TScnPlay::PlacePageCursor() {
  SOANM* cursor = PageCursor.get();
  if (!cursor) return;
  start_cursor(cursor);
  if (tagTXTLAYOUT* l = CurrentLayout; l && Box) {
    cursor->X = Box->ColumnX(l, l->Columns - 1);
    cursor->Y = Box->LineY(l, l->Rows - 1);
  }
  KeepScreenInMsg();
}

void TScnPlay::PlaceCornerCursor() {
  SOANM* cursor = PageCursor.get();
  if (!cursor) return;
  start_cursor(cursor);
  cursor->X = ScreenWidth - 48;
  cursor->Y = ScreenHeight - 48;
  KeepScreenInMsg();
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
