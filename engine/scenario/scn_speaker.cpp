// Speaker records and the name plates of the "NAMES" image set drawn on the window.
#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/imageset/mbf.h"
#include "engine/scenario/scn_play.h"

void TScnPlay::FindNamePlates() {
  if (!NamePlates && Box) NamePlates = Box->FindMBF("NAMES");
}

void TScnPlay::DoSpeaker(const uint8_t*) {}

void TScnPlay::DrawNamePlate(tagTXTLAYOUT* layout) {
  if (!NamePlates || !layout->WindowImage) return;
  // An empty tag wipes the plate with the set's empty plate; a name without a plate of its
  // own draws nothing.
  if (layout->NameTag.empty()) {
    if (TDIBUnit* clear = NamePlates->FindUnit("クリア")) Box->DrawOver(nullptr, BgUnit, clear, clear->X, clear->Y);
  } else if (TDIBUnit* plate = NamePlates->FindUnit(layout->NameTag)) {
    Box->Draw(nullptr, plate, plate->X, plate->Y);
  }
}
