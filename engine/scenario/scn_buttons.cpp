// Buttons, choices, register buttons, timed waits and host commands.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/imageset/mbf.h"
#include "engine/presentation/sprite/bal.h"
#include "engine/presentation/sprite/soanm.h"
#include "engine/scenario/scn_play.h"
#include "platform/le.h"

namespace {

// A text of a record that starts at pos and ends at its NUL or at the record's end; pos
// moves past it.
std::string record_text(const uint8_t* rec, size_t& pos) {
  const size_t end = rec[0];
  const size_t start = pos < end ? pos : end;
  pos = start;
  while (pos < end && rec[pos] != 0) ++pos;
  std::string text(reinterpret_cast<const char*>(rec + start), pos - start);
  if (pos < end) ++pos;
  return text;
}

// An animated button runs one of its sprite's first three animations from the start.
void start_mode(SOANM& anim, int32_t mode) {
  anim.AnimIndex = mode;
  anim.Step = 0;
  anim.Wait = -1;
}

}  // namespace

// '$': clear (length 3), the text-button origin ("[" and four int16), a removal (two int16,
// "-", label), or a button: int16 x, int16 y, label, target, then the kind: "M" and an
// image-set path, "A" or "O" and a sprite-file name, or a text layout's name (whose first
// byte is the kind byte itself).
void TScnPlay::DoButton(const uint8_t* rec) {
  if (ButtonRecordClears(rec)) return;
  if (rec[2] == '[') {
    ButtonOriginX = platform::rd_i16(rec + 3);
    ButtonOriginY = platform::rd_i16(rec + 5);
    ButtonStepX = platform::rd_i16(rec + 7);
    ButtonStepY = platform::rd_i16(rec + 9);
    ChoiceTexts.clear();
    // Text buttons are drawn over this copy of the screen, and give it back when they go.
    if (Box && WorkUnit) Box->Draw(WorkUnit, nullptr, 0, 0);
    return;
  }
  if (rec[6] == '-') {
    size_t pos = 7;
    RemoveButton(record_text(rec, pos));
    return;
  }
  // A 65th button has no record to travel in, and is refused.
  ButtonRecord record = NewButtonRecord();
  if (!record || !Box) return;
  auto button = std::make_unique<tagSBUTTON>();
  button->X = platform::rd_i16(rec + 2);
  button->Y = platform::rd_i16(rec + 4);
  size_t pos = 6;
  button->Label = record_text(rec, pos);
  button->Target = record_text(rec, pos);
  // The record's texts are cut to their fields; the button keeps its whole target, so that a
  // click jumps to the label named.
  record.SetLabel(button->Label);
  record.SetTarget(button->Target);
  record.SetX(int16_t(button->X));
  record.SetY(int16_t(button->Y));
  const uint8_t kind = pos < rec[0] ? rec[pos] : 0;
  if (kind == 'M' || kind == 'A' || kind == 'O') ++pos;
  button->Source = record_text(rec, pos);
  record.SetName(button->Source);
  bool made = false;
  switch (kind) {
    case 'M':
      button->Kind = kButtonImageSet;
      made = MakeImageSetButton(*button);
      break;
    case 'A':
      button->Kind = kButtonAnimation;
      made = MakeAnimatedButton(*button);
      break;
    case 'O':
      button->Kind = kButtonPattern;
      made = MakePatternButton(*button);
      break;
    default:
      button->Kind = kButtonImage;
      made = MakeTextButton(*button, record);
      break;
  }
  // A dropped button leaves its zeroed record for the next one.
  if (!made) return;
  record.SetKind(int16_t(button->Kind));
  tagSBUTTON* b = AddRecordedButton(std::move(button));
  if (b->Kind != kButtonImage) return;
  Unfocus();
  Box->DrawOver(nullptr, WorkUnit, b->NormalUnit.get(), b->X, b->Y);
}

// The set is loaded from the data archive and registered; unit 1 is the normal look, drawn
// at its own position shifted by the button's, which gives the hit rectangle.
bool TScnPlay::MakeImageSetButton(tagSBUTTON& b) {
  if (!DataArchive || !DataArchive->OpenFile(b.Source)) return false;
  TMBF* set = Box->LoadMBF(DataArchive->Path, DataArchive->Handle, b.Source);
  DataArchive->DetachHandle();
  TDIBUnit* normal = set->GetUnit(1);
  if (!normal) {
    // A set that did not load, or one without a normal look, makes no button.
    Box->DeleteMBF(set);
    return false;
  }
  b.ImageSet = set;
  b.Left = normal->X + b.X;
  b.Top = normal->Y + b.Y;
  b.Right = b.Left + normal->Width;
  b.Bottom = b.Top + normal->Height;
  Box->Draw(nullptr, normal, b.Left, b.Top);
  return true;
}

// Animation 0 of the sprite file registered under the name, or else loaded from "DATA\" +
// name and registered; the animation itself is what the pointer hits.
bool TScnPlay::MakeAnimatedButton(tagSBUTTON& b) {
  TBal* sprite = Box->FindBal(b.Source);
  if (!sprite && DataArchive && DataArchive->OpenFile("DATA\\" + b.Source)) {
    sprite = Box->LoadBal(DataArchive->Handle, b.Source);
    DataArchive->DetachHandle();
  }
  if (!sprite) return false;
  OwnedPtr<SOANM> anim = own(new SOANM);
  anim->X = b.X;
  anim->Y = b.Y;
  anim->SetBal(sprite);
  anim->SetName(b.Source);
  start_mode(*anim, 0);
  anim->Shown = nullptr;
  b.Animation = std::move(anim);
  return true;
}

// Pattern 0 of the sprite file registered under the name, drawn only when it is registered.
bool TScnPlay::MakePatternButton(tagSBUTTON& b) {
  b.Sprite = Box->FindBal(b.Source);
  if (!b.Sprite) return false;
  Box->DrawPattern(nullptr, b.Sprite, 0, b.X, b.Y);
  return true;
}

// A text button at the text-button origin, relative to its layout's image position; each
// one moves the origin on by the step.
bool TScnPlay::MakeTextButton(tagSBUTTON& b, ButtonRecord record) {
  tagTXTLAYOUT* layout = TextButtonLayout(b.Source);
  if (!layout) return false;
  b.X = layout->ImageX + ButtonOriginX;
  b.Y = layout->ImageY + ButtonOriginY;
  record.SetX(int16_t(b.X));
  record.SetY(int16_t(b.Y));
  ButtonOriginX = int16_t(ButtonOriginX + ButtonStepX);
  ButtonOriginY = int16_t(ButtonOriginY + ButtonStepY);
  b.Layout = layout;
  DrawTextButtonLooks(b, layout);
  ChoiceTexts.push_back(b.Label);
  Box->CurrentColor = 15;
  b.Left = b.X;
  b.Top = b.Y;
  b.Right = b.X + layout->WindowImage->Width;
  b.Bottom = b.Y + layout->WindowImage->Height;
  record.SetLeft(int16_t(b.Left));
  record.SetTop(int16_t(b.Top));
  record.SetRight(int16_t(b.Right));
  record.SetBottom(int16_t(b.Bottom));
  return true;
}

tagTXTLAYOUT* TScnPlay::TextButtonLayout(const std::string& name) {
  tagTXTLAYOUT* layout = Box ? Box->FindTextLayout(name) : nullptr;
  // Its looks are copies of the window image: a layout without one makes no button.
  return layout && layout->WindowImage ? layout : nullptr;
}

void TScnPlay::DrawTextButtonLooks(tagSBUTTON& b, tagTXTLAYOUT* layout) {
  tagTXTLAYOUT* focus = TextButtonLayout(layout->Name + "F");
  if (!focus) focus = layout;
  b.NormalUnit.reset(layout->WindowImage->Clone());
  b.FocusedUnit.reset(focus->WindowImage->Clone());
  DrawButtonLabel(b.FocusedUnit.get(), layout, b.Label, FocusTextColour);
  DrawButtonLabel(b.NormalUnit.get(), focus, b.Label, NormalTextColour);
}

void TScnPlay::DrawButtonLabel(TDIBUnit* unit, tagTXTLAYOUT* layout, const std::string& label, int32_t colour) {
  Box->BeginText(layout, 0, label.c_str());
  // BeginText places the pen on the screen, at the window image's position; the label goes
  // into the unit, so the pen moves back to the unit's own coordinates (a label laid out on
  // the screen would land outside a unit of an image not at (0, 0), or off its place).
  if (!layout->ComposedWindow) {
    layout->PenX -= layout->ImageX;
    layout->PenY -= layout->ImageY;
    layout->LineStartX -= layout->ImageX;
  }
  layout->TextColor = int16_t(colour);
  Box->DrawLayoutText(unit, layout);
  layout->Text = nullptr;  // the label is the button's: no layout keeps pointing at it
}

// '?': clear (length 3), or a choice: label, target. Choice n (from 1, counting the buttons
// made since the last clear) is drawn in the layout "SELECT" + n, over "Bg".
void TScnPlay::DoChoice(const uint8_t* rec) {
  if (ButtonRecordClears(rec)) return;
  ButtonOriginX = ButtonOriginY = 0;
  ButtonRecord record = NewButtonRecord();
  if (!record || !Box) return;
  auto button = std::make_unique<tagSBUTTON>();
  size_t pos = 2;
  button->Label = record_text(rec, pos);
  button->Target = record_text(rec, pos);
  record.SetLabel(button->Label);
  record.SetTarget(button->Target);
  button->Source = "SELECT" + std::to_string(State.ButtonCount() + 1);
  record.SetName(button->Source);
  tagTXTLAYOUT* layout = TextButtonLayout(button->Source);
  if (!layout) return;  // the number stays for the next choice
  tagSBUTTON& b = *button;
  b.X = layout->ImageX;
  b.Y = layout->ImageY;
  record.SetX(int16_t(b.X));
  record.SetY(int16_t(b.Y));
  b.Layout = layout;
  b.NormalUnit.reset(layout->WindowImage->Clone());
  b.FocusedUnit.reset(b.NormalUnit->Clone());
  Box->CurrentColor = FocusTextColour;
  Box->DrawString(b.FocusedUnit.get(), layout, b.Label.c_str());
  Box->CurrentColor = NormalTextColour;
  Box->DrawString(b.NormalUnit.get(), layout, b.Label.c_str());
  Box->CurrentColor = 15;
  b.Left = b.X;
  b.Top = b.Y;
  b.Right = b.X + b.NormalUnit->Width;
  b.Bottom = b.Y + b.NormalUnit->Height;
  b.Kind = kButtonImage;
  record.SetLeft(int16_t(b.Left));
  record.SetTop(int16_t(b.Top));
  record.SetRight(int16_t(b.Right));
  record.SetBottom(int16_t(b.Bottom));
  record.SetKind(int16_t(kButtonImage));
  AddRecordedButton(std::move(button));
  Unfocus();
  Box->DrawOver(nullptr, BgUnit, b.NormalUnit.get(), b.X, b.Y);
}

// Every '$' and '?' record stops skipping, and one of length 3 removes all buttons.
bool TScnPlay::ButtonRecordClears(const uint8_t* rec) {
  SetSkip(false);
  NotifyWindowChange();
  if (rec[0] != 3) return false;
  ClearButtons();
  return true;
}

ButtonRecord TScnPlay::NewButtonRecord() {
  ButtonRecord record = State.Button(State.ButtonCount());
  if (record) record.Clear();
  return record;
}

tagSBUTTON* TScnPlay::AddRecordedButton(std::unique_ptr<tagSBUTTON> button) {
  button->HasRecord = true;
  ButtonList.push_back(std::move(button));
  State.SetButtonCount(State.ButtonCount() + 1);
  return ButtonList.back().get();
}

void TScnPlay::DoWait(const uint8_t* rec) {
  WaitCounter = platform::rd_i16(rec + 2);
  WaitState = WaitCounter != 0 ? kWaitCountdown : kWaitAdvance;
}

int32_t TScnPlay::DoHostCommand(const uint8_t* rec) {
  if (rec[0] < 3 || !OnCommand) return -1;
  return Fire(OnCommand, reinterpret_cast<const char*>(rec + 2));
}

void TScnPlay::AddRegisterButton(const uint8_t* rec) {
  auto button = std::make_unique<tagSBUTTON>();
  button->Register = platform::rd_i16(rec + 2);
  button->Kind = kButtonRegister;
  // Unlike '$' and '?', the texts come as source, target, label.
  size_t pos = 4;
  button->Source = record_text(rec, pos);
  button->Target = record_text(rec, pos);
  button->Label = record_text(rec, pos);
  const size_t dot = button->Source.rfind('.');
  if (dot == std::string::npos || !Box) return;  // no sprite file is named
  TBal* sprite = Box->FindBal(std::string_view(button->Source).substr(0, dot));
  if (!sprite) return;
  button->Sprite = sprite;
  button->Left = sprite->FindPattern(std::string_view(button->Source).substr(dot + 1, 256));
  button->Right = -1;
  tagSBUTTON* b = button.get();
  ButtonList.push_back(std::move(button));
  if (b->Left >= 0) Box->DrawPattern(nullptr, sprite, b->Left, b->X, b->Y);
  RedrawRequest = true;
  Unfocus();
}

void TScnPlay::ClearButtons() {
  ChoiceTexts.clear();
  if (Box) {
    for (const std::unique_ptr<tagSBUTTON>& b : ButtonList) {
      if (b->Kind == kButtonImage && b->NormalUnit) {
        Box->CopyMasked(nullptr, WorkUnit, b->NormalUnit.get(), b->X, b->Y);
      } else if (b->Kind == kButtonAnimation) {
        Box->EraseBack = BgUnit;
        if (b->Animation) Box->EraseAnim(b->Animation.get());
      }
    }
  }
  DeleteButtons();
}

void TScnPlay::DeleteButtons() {
  // An image-set button's set goes out of the compositor with it. The delete hook lets every
  // button sharing the set forget it, so each set is deleted once.
  if (Box)
    for (size_t i = 0; i < ButtonList.size(); ++i)
      if (TMBF* set = ButtonList[i]->ImageSet) Box->DeleteMBF(set);
  ButtonList.clear();
  FocusedButton = HighlightedButton = PressedButton = nullptr;
  written_cell_ = -1;
  State.SetButtonCount(0);
}

void TScnPlay::RemoveButton(const std::string& label) {
  auto it = std::find_if(ButtonList.begin(), ButtonList.end(),
                         [&](const std::unique_ptr<tagSBUTTON>& b) { return b->Label == label; });
  if (it == ButtonList.end()) return;
  tagSBUTTON* b = it->get();
  if (b->Kind == kButtonImage && b->NormalUnit && Box)
    Box->CopyMasked(nullptr, WorkUnit, b->NormalUnit.get(), b->X, b->Y);
  if (b->HasRecord) {
    int record = 0;
    for (auto at = ButtonList.begin(); at != it; ++at) record += (*at)->HasRecord;
    RemoveButtonRecord(record);
  }
  // Its image set too, or the set would stay registered with nothing using it.
  if (b->ImageSet && Box) Box->DeleteMBF(b->ImageSet);
  // The focus goes only with its own button: another highlighted button stays clickable.
  if (FocusedButton == b) FocusedButton = nullptr;
  if (PressedButton == b) PressedButton = nullptr;
  const bool was_highlighted = HighlightedButton == b;
  ButtonList.erase(it);
  if (was_highlighted || ButtonList.empty()) {
    HighlightedButton = nullptr;
    written_cell_ = -1;
  }
}

// The later records move down over the removed one, so that the records keep the order of
// the buttons that have them.
void TScnPlay::RemoveButtonRecord(int index) {
  const int count = std::clamp<int32_t>(State.ButtonCount(), 0, int32_t(ScnStateBlock::kButtonRecordCount));
  if (index < 0 || index >= count) return;
  for (int i = index; i + 1 < count; ++i)
    std::memcpy(State.Button(i).data(), State.Button(i + 1).data(), ButtonRecord::kSize);
  State.Button(count - 1).Clear();
  State.SetButtonCount(count - 1);
}

void TScnPlay::FocusButton(tagSBUTTON* b) {
  if (!b) return;
  if (b == HighlightedButton) {
    // A register button writes again whenever the cell under the pointer changes, also
    // between two neighbouring cells of one button.
    if (b->Kind != kButtonRegister || b->Right == written_cell_) return;
  } else if (HighlightedButton) {
    Unfocus();
  }
  FocusedButton = HighlightedButton = b;
  switch (b->Kind) {
    case kButtonImage:
      if (Box && b->FocusedUnit) Box->DrawOver(nullptr, WorkUnit, b->FocusedUnit.get(), b->X, b->Y);
      RedrawRequest = true;
      break;
    case kButtonPattern:
      if (Box && b->Sprite) Box->DrawPattern(nullptr, b->Sprite, 1, b->X, b->Y);
      RedrawRequest = true;
      break;
    case kButtonAnimation:
      if (b->Animation) start_mode(*b->Animation, 1);
      break;
    case kButtonRegister:
      // Left keeps the pattern, Right the cell under the pointer. Numbers outside the
      // register table write nothing.
      if (b->Register >= 0 && b->Register < kTableEntries) Registers[b->Register] = int16_t(b->Right);
      written_cell_ = b->Right;
      break;
    case kButtonImageSet:
      DrawImageSetButton(*b, 0);
      RedrawRequest = true;
      break;
    default:
      break;
  }
}

void TScnPlay::UnfocusButton(tagSBUTTON* b) {
  if (!b) return;
  switch (b->Kind) {
    case kButtonImage:
      if (Box && b->NormalUnit) Box->DrawOver(nullptr, WorkUnit, b->NormalUnit.get(), b->X, b->Y);
      RedrawRequest = true;
      break;
    case kButtonPattern:
      if (Box && b->Sprite) Box->DrawPattern(nullptr, b->Sprite, 0, b->X, b->Y);
      RedrawRequest = true;
      break;
    case kButtonAnimation:
      if (b->Animation) start_mode(*b->Animation, 0);
      break;
    case kButtonImageSet:
      DrawImageSetButton(*b, 1);
      RedrawRequest = true;
      break;
    default:
      break;
  }
}

// One look of an image-set button at its unit's position shifted by the button's. The
// screen under both looks comes back from the window backdrop first, so that neither look
// leaves a rim of the other where they differ in size.
void TScnPlay::DrawImageSetButton(tagSBUTTON& b, int32_t unit) {
  if (!Box || !b.ImageSet) return;  // the set was deleted under the button
  if (TDIBUnit* back = Box->EraseBack) {
    for (int32_t look : {0, 1}) {
      TDIBUnit* u = b.ImageSet->GetUnit(look);
      if (!u) continue;
      const int32_t x = u->X + b.X, y = u->Y + b.Y;
      Box->CopyRect(nullptr, x, y, back, TRect{x, y, u->Width, u->Height});
    }
  }
  if (TDIBUnit* u = b.ImageSet->GetUnit(unit)) Box->Draw(nullptr, u, u->X + b.X, u->Y + b.Y);
}

void TScnPlay::Unfocus() {
  if (HighlightedButton) UnfocusButton(HighlightedButton);
  HighlightedButton = FocusedButton = nullptr;
  written_cell_ = -1;
}

void TScnPlay::FocusNext() { FocusStep(1); }

void TScnPlay::FocusPrev() { FocusStep(-1); }

void TScnPlay::FocusStep(int direction) {
  const int n = int(ButtonList.size());
  if (n == 0) return;
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (ButtonList[size_t(i)].get() == FocusedButton) at = i;
  const int next = at < 0 ? (direction > 0 ? 0 : n - 1) : (at + direction + n) % n;
  FocusButton(ButtonList[size_t(next)].get());
}

void TScnPlay::ClickButton() {
  tagSBUTTON* b = FocusedButton;
  if (!b) return;
  const std::string target = b->Target;  // ClearButtons deletes the button
  FocusedButton = HighlightedButton = nullptr;
  written_cell_ = -1;
  FlushText();
  if (b->Animation) {
    start_mode(*b->Animation, 2);
    PressedButton = b;
  }
  if (!target.empty() && target[0] == '.') return;
  ClearButtons();
  Jump(target);
  WaitState = kWaitAdvance;
  Advance();
}
