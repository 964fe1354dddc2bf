// Speaker records: the name plate of the "NAMES" image set and the face picture drawn over a
// framed window, or the name written as a line of a frameless page.
//
// "NAMES" holds the plate area (unit 0), the empty plate ("クリア") and one plate per
// speaker, named as the speaker; every unit is drawn at its own position. A face is the
// picture "FACE\" + face name + ".bmp" of the data archive, drawn at its own position too.
#include <algorithm>
#include <cstring>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/imageset/mbf.h"
#include "engine/scenario/scn_play.h"

namespace {
constexpr const char* kEmptyPlate = "クリア";
constexpr const char* kNameWindow = "イベント名前";
}  // namespace

void TScnPlay::FindNamePlates() {
  if (!NamePlates && Box) NamePlates = Box->FindMBF("NAMES");
}

void TScnPlay::DoSpeaker(const uint8_t* rec) {
  if (!CurrentWindow) return;
  // A slot made without any layout still keeps its speaker, and the history gets the name.
  tagTXTLAYOUT* layout = SlotLayout(CurrentWindow);
  // The work area is zeroed past the record, so both names end inside it (a record without
  // a payload has an empty name).
  const char* name = reinterpret_cast<const char*>(rec + 2);
  const char* face = name + std::strlen(name) + 1;
  const bool framed = layout && layout->WindowImage;

  if (name[0] == 0) {
    if (layout) {
      if (framed && WindowShown) {
        EraseFace(layout);
        ErasePlate();
      }
      DeleteFace(layout);
      layout->PlateUnit = nullptr;
      layout->NameTag.clear();
    }
    CurrentWindow.SetSpeaker("");
    CurrentWindow.SetFaceName("");
    return;
  }
  AddHistorySpeaker(name);
  if (!layout) {
    CurrentWindow.SetSpeaker(name);
    return;
  }

  if (!framed) {
    // A page that a page advance emptied starts here, or the name would be written over the
    // old page and the next line would never clear it.
    if (CurrentWindow.LineCount() == 0) StartPage(CurrentWindow);
    CurrentWindow.SetSpeaker("【" + std::string(name) + "】");
    // Stored with the page, so that the page shows the name again when it is redrawn.
    CurrentWindow.AppendRecord(rec, rec[0]);
    const char* line = HoldLine(CurrentWindow.Speaker());
    Box->BeginText(layout, layout->Line, line);
    layout->TextColor = 9;
    DrawTextLine(layout, line);
    Box->NewLine(layout);
    TypingCounter = 0;
    return;
  }

  CurrentWindow.SetSpeaker(name);
  // A set that the scenario loads after the reset is found at its first speaker.
  FindNamePlates();
  if (NamePlates) {
    layout->PlateUnit = NamePlates->FindUnit(CurrentWindow.Speaker());
    // A speaker without a plate of its own shows none, not the plate of the one before.
    if (!layout->PlateUnit && WindowShown) ErasePlate();
  }
  if (face[0] == 0) {
    CurrentWindow.SetFaceName("");
    EraseFace(layout);
    DeleteFace(layout);
  } else {
    CurrentWindow.SetFaceName(face);
    LoadFace(layout, std::string(CurrentWindow.FaceName()));
  }
}

void TScnPlay::LoadFace(tagTXTLAYOUT* layout, const std::string& name) {
  if (!layout || !layout->WindowImage) return;
  if (!layout->FaceUnit) {
    FaceUnits.push_back(std::make_unique<TDIBUnit>());
    layout->FaceUnit = FaceUnits.back().get();
  }
  if (!DataArchive || !DataArchive->OpenFile("FACE\\" + name + ".bmp")) return;
  layout->FaceUnit->LoadFromHandleAndClose(DataArchive->Handle);
  DataArchive->DetachHandle();
}

void TScnPlay::EraseFace(tagTXTLAYOUT* layout) {
  TDIBUnit* face = layout->FaceUnit;
  if (face && Box) Box->CopyMasked(nullptr, BgUnit, face, face->X, face->Y);
}

void TScnPlay::ErasePlate() {
  TDIBUnit* area = NamePlates ? NamePlates->GetUnit(0) : nullptr;
  if (area && Box) Box->CopyMasked(nullptr, BgUnit, area, area->X, area->Y);
}

void TScnPlay::DeleteFace(tagTXTLAYOUT* layout) {
  TDIBUnit* face = layout->FaceUnit;
  if (!face) return;
  layout->FaceUnit = nullptr;
  std::erase_if(FaceUnits, [face](const std::unique_ptr<TDIBUnit>& u) { return u.get() == face; });
}

void TScnPlay::ForgetFaces() {
  if (Box) {
    for (const auto& layout : Box->Layouts) layout->FaceUnit = layout->PlateUnit = nullptr;
    Box->DefaultLayout.FaceUnit = Box->DefaultLayout.PlateUnit = nullptr;
  }
  FaceUnits.clear();
}

void TScnPlay::DrawWindowOverlays() {
  tagTXTLAYOUT* layout = CurrentLayout;
  if (!layout || !Box) return;
  if (layout->PlateUnit) {
    // The plate area is restored first, so that a shorter plate leaves nothing of a longer one.
    ErasePlate();
    Box->Draw(nullptr, layout->PlateUnit, layout->PlateUnit->X, layout->PlateUnit->Y);
  }
  if (TDIBUnit* face = layout->FaceUnit) Box->Draw(nullptr, face, face->X, face->Y);
  Fire(OnWindowDraw, this);
  RedrawRequest = true;
}

void TScnPlay::ShowSpeakerName(const std::string& name) {
  if (!CurrentWindow || !Box) return;
  tagTXTLAYOUT* layout = SlotLayout(CurrentWindow);
  if (!layout) return;
  const bool framed = layout->WindowImage != nullptr;
  if (framed && !WindowShown) StartPage(CurrentWindow);
  CurrentWindow.SetSpeaker(name);
  if (!framed || !WindowShown) return;
  const std::string speaker(CurrentWindow.Speaker());
  if (NamePlates) {
    if (TDIBUnit* plate = NamePlates->FindUnit(speaker)) Box->Draw(nullptr, plate, plate->X, plate->Y);
    return;
  }
  if (tagTXTLAYOUT* plate = Box->FindTextLayout(kNameWindow)) {
    if (plate->WindowImage) Box->DrawOver(nullptr, BgUnit, plate->WindowImage, plate->ImageX, plate->ImageY);
    plate->Column = 0;
    const char* line = HoldLine(speaker);
    Box->BeginText(plate, 0, line);
    DrawTextLine(plate, line);
    return;
  }
  if (speaker.empty()) return;
  const char* line = HoldLine("【" + speaker + "】");
  Box->BeginText(layout, layout->Line, line);
  layout->TextColor = 9;
  DrawTextLine(layout, line);
  Box->NewLine(layout);
  TypingCounter = 0;
}

void TScnPlay::DrawNamePlate(tagTXTLAYOUT* layout) {
  if (!NamePlates || !layout->WindowImage) return;
  // An empty tag wipes the plate with the set's empty plate; a name without a plate of its
  // own draws nothing.
  if (layout->NameTag.empty()) {
    if (TDIBUnit* clear = NamePlates->FindUnit(kEmptyPlate)) Box->DrawOver(nullptr, BgUnit, clear, clear->X, clear->Y);
  } else if (TDIBUnit* plate = NamePlates->FindUnit(layout->NameTag)) {
    Box->Draw(nullptr, plate, plate->X, plate->Y);
  }
}
