// The sprite-animation interpreter: one tick of a running animation's frame program, and
// erasing and hit-testing what it shows.
#include "engine/presentation/sprite/bal.h"
#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/sprite/soanm.h"
#include "platform/random.h"

namespace {

enum Command : uint16_t {
  kStop = 0,
  kShowCell = 1,
  kShowPattern = 2,
  kJump = 3,
  kHold = 4,
  kEraseWait = 5,
  kRandomWait = 6,
  kErase = 7,
};

}  // namespace

bool TDIBBox::StepAnim(SOANM* a) {
  if (!a || !a->Bal || a->Step < 0) return false;
  TBal* bal = a->Bal;
  const TAnm& anm = *bal->Anm;
  const int32_t frames = anm.GetFrameCount(a->AnimIndex);
  const TAnmFrame* f = anm.GetFrame(a->AnimIndex, a->Step);
  if (!f || f->Command == kHold) return false;

  // Jumps whose waits are 0 run their target in the same tick. A chain of more such jumps
  // than the animation has frames has come back to a jump it took already and would never
  // end: the animation stops, as it does for a jump that fails.
  int32_t jumps = 0;
  while (a->Wait <= 0) {
    f = anm.GetFrame(a->AnimIndex, a->Step);
    if (!f) return false;
    a->Wait = f->Wait;
    switch (f->Command) {
      case kStop:
        a->Step = -1;
        return false;
      case kShowCell:
      case kShowPattern:
        // The frame already on the screen is drawn again without erasing it first.
        if (a->Shown != f) EraseAnim(a);
        if (f->Command == kShowCell)
          DrawCell(Screen, bal, f->Argument, a->X, a->Y);
        else
          DrawPattern(Screen, bal, f->Argument, a->X, a->Y);
        a->Shown = f;
        ++a->Step;
        break;
      case kJump:
        if (f->Argument == a->Step || f->Argument >= frames || ++jumps > frames) {
          a->Step = -1;
          return false;
        }
        a->Step = f->Argument;
        continue;
      case kHold:
        return true;
      case kEraseWait:
      case kErase:
        EraseAnim(a);
        ++a->Step;
        break;
      case kRandomWait:
        a->Wait = f->Argument == 0 ? 1 : platform::crt_rand() % f->Argument + 1;
        ++a->Step;
        break;
      default:
        // Unknown commands are not stepped past: the tick ends here and the same frame
        // runs again once its wait is over.
        break;
    }
    break;
  }
  --a->Wait;
  return true;
}

void TDIBBox::EraseAnim(SOANM* a) {
  if (!a || !a->Shown) return;
  const TAnmFrame* f = a->Shown;
  if (a->Bal) {
    if (f->Command == kShowCell)
      EraseCell(Screen, EraseBack, a->Bal, f->Argument, a->X, a->Y);
    else if (f->Command == kShowPattern)
      ErasePattern(Screen, EraseBack, a->Bal, f->Argument, a->X, a->Y);
  }
  a->Shown = nullptr;
}

void TDIBBox::ResetAnim(SOANM* a) {
  if (!a) return;
  EraseAnim(a);
  a->Step = 0;
  a->Wait = 0;
}

bool TDIBBox::HitTestAnim(SOANM* a, int32_t px, int32_t py) {
  if (!a || !a->Shown || !a->Bal || a->Step < 0) return false;
  const TAnmFrame* f = a->Shown;
  if (f->Command == kShowCell) return HitTestCell(a->Bal, f->Argument, a->X, a->Y, px, py);
  if (f->Command == kShowPattern) return HitTestPatternAt(a->Bal, f->Argument, a->X, a->Y, px, py);
  return false;
}
