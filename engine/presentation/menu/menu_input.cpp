// The focus test, clicks, cancels, slider drags and the slider arithmetic.
#include <cstdint>
#include <limits>

#include "engine/presentation/imageset/mbf.h"
#include "engine/presentation/menu/menu_man.h"

namespace {

// trunc(v + 0.5), toward zero; out-of-range results saturate instead of being undefined.
int32_t round_half_trunc(double v) {
  v += 0.5;
  if (!(v > double(std::numeric_limits<int32_t>::min()))) return std::numeric_limits<int32_t>::min();
  if (!(v < double(std::numeric_limits<int32_t>::max()))) return std::numeric_limits<int32_t>::max();
  return int32_t(v);
}

}  // namespace

void TMenuMan::ImagePosition(const tagMENUITEM& item, const TDIBUnit& image, int32_t& x, int32_t& y) {
  x = image.X;
  y = image.Y;
  if (item.IsVertical()) y = item.PixelMin + item.Knob;
  else if (item.IsHorizontal()) x = item.PixelMin + item.Knob;
}

int32_t TMenuMan::HitTest(int32_t x, int32_t y) const {
  for (const auto& item : Items) {
    if (!item->Enabled || !item->Visible) continue;
    const TDIBUnit* image = item->ImageN ? item->ImageN : item->ImageF;
    if (!image) continue;
    int32_t ix, iy;
    ImagePosition(*item, *image, ix, iy);
    // 64-bit so that a picture placed near the end of the range cannot wrap.
    if (ix <= x && int64_t(x) < int64_t(ix) + image->Width && iy <= y && int64_t(y) < int64_t(iy) + image->Height)
      return item->Index;
  }
  return -1;
}

bool TMenuMan::FocusAt(int32_t x, int32_t y) {
  if (!Enabled || !Visible || Locked || !ImageSet || ImageSet->GetCount() == 0) return false;
  LastX = x;
  LastY = y;
  ResultName.clear();
  const int32_t hit = HitTest(x, y);
  if (hit == FocusIndex) return false;
  const tagMENUITEM* before = ItemAt(FocusIndex);
  FocusIndex = hit;
  if (HighlightFocus) Paint();
  if (const tagMENUITEM* item = ItemAt(hit)) {
    ResultName = item->Name;
    if (!item->Checked) {
      Fire(OnSound, kSoundFocus);
      Fire(OnFocus, FocusIndex);
    }
  } else if (!(before && before->Checked)) {
    Fire(OnSound, kSoundUnFocus);
    Fire(OnUnFocus, -1);
  }
  return true;
}

bool TMenuMan::MouseMove(void*, platform::ShiftState, int32_t X, int32_t Y) {
  bool changed = false;
  if (tagMENUITEM* item = DragItem) {
    int32_t p = item->IsVertical() ? Y - item->GrabY : X - item->GrabX;
    if (p < item->PixelMin) p = item->PixelMin;
    if (p > item->PixelMax) p = item->PixelMax;
    if (item->Scale != 0) {
      item->Value = round_half_trunc(double(p - item->PixelMin) / item->Scale);
      item->Dirty = true;
      UpdateSliderPos(item);
      changed = true;
    }
  }
  return FocusAt(X, Y) || changed;
}

bool TMenuMan::MouseUp(void*, int32_t, platform::ShiftState, int32_t, int32_t) {
  DragItem = nullptr;
  return false;
}

bool TMenuMan::MouseDown(void*, int32_t button, platform::ShiftState, int32_t X, int32_t Y) {
  if (!Enabled || !Visible || Locked) return false;
  DragItem = nullptr;
  // From here on OnSelect is the last step: once it is fired, the menu may be gone (Fire
  // calls a copy, so a handler that deletes the menu does not run from inside it).
  if (button == platform::kMouseRight && CancelOnRightClick) {
    ResultName = "CANCEL";
    Fire(OnSound, kSoundCancel);
    FocusIndex = -1;
    Fire(OnSelect, kSelectCancel);
    return true;
  }
  if (button != platform::kMouseLeft) return false;
  if (Items.empty()) {
    ResultName = "all";
    FocusIndex = -1;
    Fire(OnSelect, kSelectAll);
    return true;
  }
  tagMENUITEM* item = ItemAt(FocusIndex);
  if (!item) return false;
  if (item->IsSlider()) {
    DragItem = item;
    item->GrabX = X - item->LastX;
    item->GrabY = Y - item->LastY;
    return true;
  }
  if (!OnSelect) return true;
  const int32_t index = FocusIndex;
  ResultName = item->Name;
  if (item->Toggle) item->Checked = !item->Checked;
  if (ClickSound) Fire(OnSound, kSoundClick);
  Fire(OnSelect, index);
  return true;
}

// ----- Slider arithmetic.

void TMenuMan::UpdateSliderRange(tagMENUITEM* item) {
  item->PixelMin = 2000;
  item->PixelMax = -2000;
  if (item->IsSlider()) {
    const bool vertical = item->IsVertical();
    for (const TDIBUnit* image : {item->ImageS, item->ImageN, item->ImageF}) {
      if (!image) continue;
      const int32_t at = vertical ? image->Y : image->X;
      if (at < item->PixelMin) item->PixelMin = at;
      if (at > item->PixelMax) item->PixelMax = at;
    }
  }
  UpdateSliderPos(item);
}

void TMenuMan::UpdateSliderPos(tagMENUITEM* item) {
  const int64_t pixel_span = int64_t(item->PixelMax) - item->PixelMin;
  const int64_t value_span = int64_t(item->Max) - item->Min;
  // An item without an S, N or F image has a track from 2000 down to -2000: no track, so
  // nothing moves (a negative scale would move the knob backwards and report it).
  if (pixel_span <= 0 || value_span == 0) return;
  item->Scale = double(pixel_span) / double(value_span);
  const int32_t k = round_half_trunc(item->Value * item->Scale);
  if (k == item->Knob) return;
  item->Knob = k;
  item->Dirty = true;
  Fire(OnChange, item->Index);
}
