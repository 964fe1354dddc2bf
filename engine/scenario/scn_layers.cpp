// CG layers: eight picture layers drawn in order 0..7 and the effect layer (10) whose 8-bit
// picture rules the rule wipes. Loading changes only the layer store; the next '~' record
// composes and shows it. Also the layer scroll, the layer swap and the screen reset.
#include <algorithm>
#include <string>
#include <utility>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/scenario/scn_play.h"
#include "platform/cp932.h"
#include "platform/le.h"
#include "platform/log.h"
#include "platform/message_box.h"

namespace {

// A picture that does not load (a header the loader refuses, more pixels than it takes, a
// damaged JPEG) leaves its layer empty: the maintainer hears which entry it was.
void report_unloaded(const TDIBUnit* unit, const std::string& name) {
  if (unit && !unit->Pixels)
    platform::log_line("scenario: picture not loaded (unreadable or too large): " + platform::cp932_to_utf8(name));
}

}  // namespace

void TScnPlay::ParseLayerRecord(const uint8_t* rec) {
  const int layer = platform::rd_i16(rec + 2);
  // Layers 8 and 9 have no slot: a record naming them does nothing, like any number
  // outside 0..10.
  if (!(layer >= 0 && layer < kPictureLayers) && layer != kEffectLayer) return;
  const char* name = reinterpret_cast<const char*>(rec + 8);
  if (*name == '\0')
    ClearLayer(layer);
  else
    LoadLayer(name, platform::rd_i16(rec + 4), platform::rd_i16(rec + 6), layer);
}

TDIBUnit* TScnPlay::LoadLayer(const std::string& name, int x, int y, int layer) {
  if (!Box || (!(layer >= 0 && layer < kPictureLayers) && layer != kEffectLayer)) return nullptr;
  // The layer record keeps the name for a later reload: a name cut to fit would open
  // another entry than this one.
  if (name.size() > kMaxLayerName) {
    platform::log_line("scenario: picture name too long for a layer: " + platform::cp932_to_utf8(name));
    return nullptr;
  }
  TArcLoad* arc = ImageArchive.get();
  const std::string request = !arc || arc->ArchiveMode ? name : name + ".bmp";
  if (!arc || !arc->OpenFile(request)) {
    platform::show_message("存在しないＣＧ:" + name);
    return nullptr;
  }
  const int32_t index = arc->FileIndex;
  if (arc->ArchiveMode && layer == 0) MarkCGSeen(name, index);

  if (layer == kEffectLayer) {
    if (EffectUnit) Box->DeleteLayer(EffectUnit);
    EffectUnit = Box->LoadLayer(arc->Handle, "EFF");
    arc->Close();
    report_unloaded(EffectUnit, name);
    EffectUnit->FileName = name;
    LayerInfo info = State.Layer(kEffectInfo);
    info.SetState(1);
    info.SetX(int16_t(x));
    info.SetY(int16_t(y));
    info.SetName(name);
    return EffectUnit;
  }

  if (layer == 0) {
    // A new scene: nothing of the old picture stays on top of it.
    DeleteScriptMenus();
    ClearLinkWords();
    ClearButtons();
    ClearAnimations();
    State.SetPartCount(0);
    State.SetAnimationCount(0);
    State.SetButtonCount(0);
    for (int i = 1; i < kPictureLayers; ++i) {
      ClearLayer(i);
      State.Layer(i).SetState(0);
    }
  }
  if (LayerUnits[layer]) Box->DeleteLayer(LayerUnits[layer]);
  TDIBUnit* unit = Box->LoadLayerSized(arc->Handle, arc->Size, "PIC" + std::to_string(layer));
  arc->Close();
  report_unloaded(unit, name);
  unit->FileName = name;
  unit->SourceIndex = index;
  LayerUnits[layer] = unit;
  LayerInfo info = State.Layer(layer);
  info.SetState(1);
  info.SetX(int16_t(x));
  info.SetY(int16_t(y));
  info.SetName(name);
  ResetPages();
  return unit;
}

void TScnPlay::ClearLayer(int layer) {
  TDIBUnit** unit = layer == kEffectLayer ? &EffectUnit
                    : layer >= 0 && layer < kPictureLayers ? &LayerUnits[layer]
                                                            : nullptr;
  if (!unit || !*unit) return;
  if (Box) Box->DeleteLayer(*unit);
  *unit = nullptr;
  State.Layer(layer == kEffectLayer ? kEffectInfo : layer).SetState(0);
}

void TScnPlay::ClearLayers() {
  for (int i = 0; i < kPictureLayers; ++i) {
    ClearLayer(i);
    State.Layer(i).SetState(0);
  }
  State.SetLayerCount(0);
}

void TScnPlay::ResetPages() {
  const int open = std::clamp(State.WindowCount(), 0, int(ScnStateBlock::kWindowSlotCount));
  for (int i = 0; i < open; ++i) {
    WindowSlot slot = State.Window(i);
    slot.SetFlags(slot.Flags() & ~WindowSlot::kPageDrawn);
    slot.SetFaceName("");
  }
}

void TScnPlay::ResetWindowPages() {
  ResetPages();
  WindowShown = false;
}

void TScnPlay::SetupScroll(const uint8_t* rec) {
  ScrollTargetX = platform::rd_i16(rec + 3);
  ScrollTargetY = platform::rd_i16(rec + 5);
  ScrollStepX = platform::rd_i16(rec + 7);
  ScrollStepY = platform::rd_i16(rec + 9);
  ResumeState = WaitState;
  WaitState = kWaitScroll;
}

void TScnPlay::ScrollLayer() {
  if (!Box) {
    WaitState = ResumeState;
    return;
  }
  if (ScrollStepX == 0 && ScrollStepY == 0) {
    // What is shown becomes the picture of both surfaces.
    Box->Draw(WorkUnit, nullptr, 0, 0);
    Box->Draw(BgUnit, nullptr, 0, 0);
    Fire(OnWindowShow, WindowShown);
    WaitState = ResumeState;
    return;
  }
  TDIBUnit* unit = LayerUnits[0];
  if (!unit) {
    WaitState = ResumeState;
    return;
  }
  LayerInfo info = State.Layer(0);
  // One axis: the offset moves by the step and stops at the target, which ends that axis.
  auto move = [](int32_t offset, int32_t& step, int32_t target) {
    const int32_t next = offset + step;
    if ((step < 0 && next < target) || (step > 0 && next > target)) {
      step = 0;
      return target;
    }
    return next;
  };
  info.SetX(int16_t(move(info.X(), ScrollStepX, ScrollTargetX)));
  info.SetY(int16_t(move(info.Y(), ScrollStepY, ScrollTargetY)));
  Box->Draw(nullptr, unit, unit->X + info.X(), unit->Y + info.Y());
  RedrawRequest = true;
}

void TScnPlay::SwapLayers() {
  const int32_t count = State.LayerCount();
  if (count < 2) return;
  FlushText();
  // The count comes back from save files: only layers that exist take part.
  const int last = std::min<int32_t>(count, kPictureLayers);
  int i = 1;
  while (i < last && State.Layer(i).State() != 4) ++i;
  if (i >= last) return;
  std::swap(LayerUnits[0], LayerUnits[i]);
  if (TDIBUnit* unit = LayerUnits[0]) {
    if (Box) Box->Draw(WorkUnit, unit, 0, 0);
    MarkCGSeen(unit->FileName, unit->SourceIndex);
  }
  LayerInfo a = State.Layer(0), b = State.Layer(i);
  std::swap_ranges(a.data(), a.data() + LayerInfo::kSize, b.data());
  a.SetState(0);
  b.SetState(4);
  TransLevel = 0;
  TransTarget = 255;
  TransStep = 64;
  TransMode = 1;
  WindowShown = false;
  WindowFrameDrawn = false;
  ResumeState = WaitState;
  WaitState = kWaitTransition;
}

void TScnPlay::ResetScreen() {
  if (Box && BgUnit) {
    BgUnit->Clear();
    DrawBgToScreen();
  }
  WindowShown = false;
  Fire(OnWindowShow, false);
  State.SetLayerCount(0);
  State.SetPartCount(0);
  State.SetAnimationCount(0);
  State.SetButtonCount(0);
  for (int i = 0; i < int(ScnStateBlock::kWindowSlotCount); ++i) {
    WindowSlot slot = State.Window(i);
    slot.SetFlags(slot.Flags() & ~WindowSlot::kPageDrawn);
  }
  DisableWindowMenu();
  ClearLayers();
  RedrawRequest = true;
}

void TScnPlay::DetachScreen() {
  if (!Box) return;
  Box->OnDeleteMBF = nullptr;
  ForgetFaces();
  auto drop = [this](TDIBUnit*& unit) {
    if (!unit) return;
    if (Box->EraseBack == unit) Box->EraseBack = nullptr;
    if (Box->EraseBack2 == unit) Box->EraseBack2 = nullptr;
    Box->DeleteLayer(unit);
    unit = nullptr;
  };
  for (TDIBUnit*& unit : LayerUnits) drop(unit);
  for (TDIBUnit** unit : {&BgUnit, &MsgUnit, &WorkUnit, &FadeUnit, &EffectUnit}) drop(*unit);
}
