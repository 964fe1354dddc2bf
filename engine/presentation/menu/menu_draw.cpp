// Drawing of a menu onto the screen, and of parts into its base.
#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/menu/menu_man.h"

namespace {

// A disabled item has only its D image; without one this returns null and Paint draws no state
// picture. The N fallback for a missing S or F image applies only to a highlighted, focused item,
// so elsewhere a checked item without S gives null too.
TDIBUnit* item_image(const tagMENUITEM& item, bool highlight) {
  if (!item.Enabled) return item.ImageD;
  if (highlight && item.Focused) {
    TDIBUnit* image = item.Checked ? item.ImageS : item.ImageF;
    return image ? image : item.ImageN;
  }
  return item.Checked ? item.ImageS : item.ImageN;
}

}  // namespace

void TMenuMan::Paint() {
  if (!Enabled || !Visible) return;
  if (Base) {
    if (BackUnit) Box->DrawOver(nullptr, BackUnit, Base, Base->X, Base->Y);
    else Box->Draw(nullptr, Base, Base->X, Base->Y);
  }
  for (const auto& owned : Items) {
    tagMENUITEM& item = *owned;
    if (!item.Visible) continue;
    item.Focused = item.Index == FocusIndex;
    if (TDIBUnit* image = item_image(item, HighlightFocus)) {
      int32_t x, y;
      ImagePosition(item, *image, x, y);
      // A knob leaves its old place: the base shows there again before it is drawn anew.
      if (item.IsSlider() && Base && item.LastX >= 0) Box->CopyMasked(nullptr, Base, image, item.LastX, item.LastY);
      if (BackUnit && !Base) Box->DrawOver(nullptr, BackUnit, image, x, y);
      else Box->Draw(nullptr, image, x, y);
      // The drawn position serves twice: the next Paint restores the base there, and MouseDown
      // subtracts it from the pointer to get the grab offset.
      item.LastX = x;
      item.LastY = y;
      item.Dirty = false;
    }
    if (item.Focused && item.ImageO) {
      if (BackUnit) Box->DrawOver(nullptr, BackUnit, item.ImageO, item.ImageO->X, item.ImageO->Y);
      else Box->Draw(nullptr, item.ImageO, item.ImageO->X, item.ImageO->Y);
      item.Dirty = false;
    }
  }
  platform::fire_hook(OnDraw, this);
}

void TMenuMan::DrawBase() {
  if (Base) Box->Draw(nullptr, Base, Base->X, Base->Y);
}

// Draws into the base picture itself, so the part shows once Paint or DrawBase puts the base on
// screen. The first part of that name ends the search, even without a unit.
void TMenuMan::DrawPart(std::string_view name) {
  if (!Base) return;
  for (const auto& part : Parts) {
    if (part->Name != name) continue;
    if (part->Unit) Box->Draw(Base, part->Unit, part->Unit->X, part->Unit->Y);
    return;
  }
}
