// Parts and animations drawn over the picture, and the part wipe-in. A 'P' record draws a
// pattern of a registered sprite file ('O'), runs an animation ('A') or draws a unit of a
// registered image set ('M') straight onto the screen; the parts list remembers them for a
// save. An image-set unit can also be revealed by a wipe from the left (wait state 14).
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/imageset/mbf.h"
#include "engine/presentation/sprite/bal.h"
#include "engine/presentation/sprite/soanm.h"
#include "engine/scenario/scn_play.h"
#include "platform/cp932.h"

namespace {

enum PartKind : int16_t { kPartPattern = 0, kPartUnit = 1, kPartAnimation = 2 };

// An operand names a file or set before its last "." and an item after it.
struct Split {
  std::string set, item;
};
Split split_at_last_dot(const std::string& s) {
  const size_t dot = s.rfind('.');
  if (dot == std::string::npos) return {"", s};
  return {s.substr(0, dot), s.substr(dot + 1)};
}

// A name as its 64-byte record field keeps it.
std::string_view as_stored(std::string_view s) { return s.substr(0, PartRecord::kNameSize - 1); }

// A sprite file loaded for an animation part is not registered: its creator's reference goes
// on every path, so an animation made from it keeps the file alive alone, and without one the
// file is freed.
struct ReleaseLoaded {
  TBal* bal;
  ~ReleaseLoaded() {
    if (bal) bal->Release();
  }
};

constexpr int32_t kWipeBand = 16;   // columns of the unit revealed per frame
constexpr int32_t kWipeBands = 15;  // bands drawn per frame, each one pixel narrower

}  // namespace

void TScnPlay::DoParts(const uint8_t* rec) {
  if (!Box) return;
  const char sub = char(rec[2]), mode = char(rec[3]);
  // The work area is cleared past the record, so the operand always ends inside it.
  const char* text = reinterpret_cast<const char*>(rec + 4);
  const bool erase = *text == '-';
  const std::string operand(erase ? text + 1 : text);
  switch (sub) {
    case 'O':
      DoPatternPart(operand, erase);
      break;
    case 'A':
      DoAnimationPart(mode, operand, erase);
      break;
    case 'M':
      DoUnitPart(mode, operand, erase);
      break;
    default:
      break;
  }
}

void TScnPlay::AddPartRecord(std::string_view set, std::string_view item, int16_t kind) {
  const int32_t count = State.PartCount();
  // The list has 21 records: a part beyond them is drawn, but a save does not restore it.
  if (count < 0 || count >= int32_t(ScnStateBlock::kPartRecordCount)) return;
  PartRecord r = State.Part(count);
  r.SetSetName(set);
  r.SetItemName(item);
  r.SetX(0);
  r.SetY(0);
  r.SetKind(kind);
  State.SetPartCount(count + 1);
}

void TScnPlay::DoPatternPart(const std::string& operand, bool erase) {
  const Split s = split_at_last_dot(operand);
  TBal* bal = Box->FindBal(s.set);
  if (!bal) return;
  if (erase) {
    // The record stays in the list.
    Box->ErasePatternByName(nullptr, BgUnit, bal, s.item, 0, 0);
  } else {
    AddPartRecord(s.set, s.item, kPartPattern);
    Box->DrawPatternByName(nullptr, bal, s.item, 0, 0);
  }
  RedrawRequest = true;
}

void TScnPlay::DoAnimationPart(char mode, const std::string& operand, bool erase) {
  const size_t dot = operand.rfind('.');
  if (dot == std::string::npos) return;
  const std::string path = operand.substr(0, dot), anim = operand.substr(dot + 1);
  const size_t sep = platform::last_path_separator(operand);
  const std::string full = sep == std::string::npos ? operand : operand.substr(sep + 1);

  TBal* bal = Box->FindBal(path);
  TBal* loaded = nullptr;
  if (!bal) {
    for (OwnedPtr<SOANM>& running : Animations) {
      if (!running || running->FullName != full) continue;
      if (mode == 's') {
        running->Step = -1;
        return;
      }
      Box->ResetAnim(running.get());
      if (mode == 'w') {
        WaitAnimation = running.get();
        WaitState = kWaitAnimation;
      }
      SetSkip(false);
      ManualSkip = false;
      return;
    }
    loaded = LoadPartsBal(path);
    if (!loaded) return;
    bal = loaded;
  }
  const ReleaseLoaded release{loaded};
  const int32_t index = bal->FindAnimation(anim);
  if (index < 0 || erase) return;
  SOANM* a = AddPartAnimation(bal, index, full);
  AddPartRecord(a->BalName, a->AnimName, kPartAnimation);
  if (mode == 'w') {
    WaitAnimation = a;
    WaitState = kWaitAnimation;
  }
  // Starting an animation always ends skipping.
  SetSkip(false);
  ManualSkip = false;
}

TBal* TScnPlay::LoadPartsBal(const std::string& name) {
  if (!DataArchive || !DataArchive->OpenFile("PAnm\\" + name + ".bal")) return nullptr;
  TBal* bal = new TBal;
  bal->LoadFromHandle(DataArchive->Handle);
  DataArchive->DetachHandle();
  return bal;
}

SOANM* TScnPlay::AddPartAnimation(TBal* bal, int32_t index, const std::string& name) {
  OwnedPtr<SOANM> made = own(new SOANM);
  SOANM* a = made.get();
  a->SetBal(bal);
  a->SetName(name);
  a->Step = 0;
  a->Wait = -1;
  a->AnimIndex = index;
  a->Shown = nullptr;
  Animations.push_back(std::move(made));
  return a;
}

void TScnPlay::RestorePartAnimation(const std::string& set, const std::string& item) {
  TBal* bal = Box->FindBal(set);
  TBal* loaded = bal ? nullptr : LoadPartsBal(set);
  const ReleaseLoaded release{loaded};
  if (!bal) bal = loaded;
  const int32_t index = bal ? bal->FindAnimation(item) : -1;
  if (index >= 0) AddPartAnimation(bal, index, set + "." + item);
}

void TScnPlay::DoUnitPart(char mode, const std::string& operand, bool erase) {
  const int32_t count = std::clamp<int32_t>(State.PartCount(), 0, int32_t(ScnStateBlock::kPartRecordCount));
  if (operand.empty() && !erase) {
    // Takes back the last part when it is an image-set unit.
    if (count == 0) return;
    PartRecord last = State.Part(count - 1);
    if (last.Kind() != kPartUnit) return;
    State.SetPartCount(count - 1);
    TMBF* set = Box->FindMBF(last.SetName());
    if (TDIBUnit* unit = set ? set->FindUnit(last.ItemName()) : nullptr)
      Box->CopyMasked(nullptr, BgUnit, unit, unit->X, unit->Y);
    return;
  }
  const Split s = split_at_last_dot(operand);
  TMBF* set = Box->FindMBF(s.set);
  TDIBUnit* unit = set ? set->FindUnit(s.item) : nullptr;
  if (!unit) return;
  if (erase) {
    Box->CopyMasked(nullptr, BgUnit, unit, unit->X, unit->Y);
    for (int32_t i = 0; i < count; ++i) {
      PartRecord r = State.Part(i);
      if (r.Kind() != kPartUnit || r.ItemName() != as_stored(s.item) || r.SetName() != as_stored(s.set)) continue;
      // The records after it move down; the count changes only when a record went.
      uint8_t* at = r.data();
      const size_t after = size_t(count - 1 - i) * PartRecord::kSize;
      std::memmove(at, at + PartRecord::kSize, after);
      std::memset(at + after, 0, PartRecord::kSize);
      State.SetPartCount(count - 1);
      break;
    }
    return;
  }
  if (mode == 0) {
    AddPartRecord(s.set, s.item, kPartUnit);
    Box->Draw(nullptr, unit, unit->X, unit->Y);
  } else if (mode == 'H') {
    // Not recorded: a save does not restore a wiped-in unit.
    WipeUnit = unit;
    WipePos = 0;
    WipeMode = 'H';
    ResumeState = WaitState;
    WaitState = kWaitWipe;
  }
}

void TScnPlay::ClearAnimations() {
  Animations.clear();
  State.SetAnimationCount(0);
  WaitAnimation = nullptr;
}

namespace {

// The name the compositor registers a parts set under: the file's name without its folder
// and extension ("ITEMS.mbf" and "PARTS\ITEMS.mbf" are both "ITEMS"), so that a set named
// with its folder is found again instead of being loaded once more.
std::string parts_set_name(const std::string& file) {
  const size_t sep = platform::last_path_separator(file);
  std::string name = sep == std::string::npos ? file : file.substr(sep + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

}  // namespace

void TScnPlay::LoadPartsFile(const std::string& file) {
  if (!Box) return;
  const std::string name = parts_set_name(file);
  if (Box->FindMBF(name) || !DataArchive || !DataArchive->OpenFile(file)) return;
  Box->LoadMBF(DataArchive->Path, DataArchive->Handle, name);
  DataArchive->DetachHandle();
  const bool listed = std::any_of(PartsFiles.begin(), PartsFiles.end(),
                                  [&](const std::string& s) { return platform::ansi_same_text(s, name); });
  if (!listed) PartsFiles.push_back(name);
}

void TScnPlay::FreePartsFile(const std::string& file) {
  if (!Box) return;
  const std::string name = parts_set_name(file);
  if (TMBF* set = Box->FindMBF(name)) Box->DeleteMBF(set);
  std::erase_if(PartsFiles, [&](const std::string& s) { return platform::ansi_same_text(s, name); });
}

void TScnPlay::FreePartsFiles() {
  // Deleted through the compositor, whose delete hook lets the plates, buttons and wipe go
  // of the set; a later load finds it missing and loads it again.
  if (Box)
    for (const std::string& name : PartsFiles)
      if (TMBF* set = Box->FindMBF(name)) Box->DeleteMBF(set);
  PartsFiles.clear();
}

// Each 16-pixel column of the unit shows as a band that widens by one pixel per frame, from
// 2 to 16 pixels; the leftmost is whole in the first frame.
void TScnPlay::WipeStep() {
  if (!Box || !WipeUnit || WipeMode != 'H') {
    WaitState = kWaitRun;
    return;
  }
  TDIBUnit* unit = WipeUnit;
  const int32_t p = WipePos;
  if (p >= unit->Width) {
    WaitState = ResumeState;
    return;
  }
  for (int32_t k = 0; k < kWipeBands; ++k) {
    const int32_t left = p + kWipeBand * k;
    Box->CopyRect(nullptr, unit->X + left, unit->Y, unit, TRect{left, 0, kWipeBand - k, unit->Height});
    if (left + kWipeBand >= unit->Width) break;
  }
  RedrawRequest = true;
  WipePos = p + kWipeBand;
}

void TScnPlay::SetAnimationBackdrop() {
  if (Box) Box->EraseBack2 = LayerUnits[0];
}

bool TScnPlay::StepAnimation(SOANM* anim) { return Box && Box->StepAnim(anim); }
