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

void TScnPlay::DoButton(const uint8_t*) {}

void TScnPlay::DoChoice(const uint8_t*) {}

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
