// Menu construction, loading from an image set, and the accessors.
#include "engine/presentation/menu/menu_man.h"

#include "engine/presentation/imageset/mbf.h"

TMenuMan::TMenuMan(TDIBBox* box) : Box(box) {}

TMenuMan::~TMenuMan() {
  // Fired in the destructor body, while the items and the image set still exist for the handler.
  platform::fire_hook(OnFree, this);
}

void TMenuMan::Clear() {
  // DragItem points into Items, so it is dropped before they are destroyed.
  DragItem = nullptr;
  ClearItems();
  ClearParts();
}

void TMenuMan::ClearItems() {
  // A base that came with the set goes with it; one the owner gave stays.
  if (ImageSet && Base == ImageSet->Base.get()) Base = nullptr;
  ImageSet.reset();
  Items.clear();
}

void TMenuMan::ClearParts() { Parts.clear(); }

void TMenuMan::Load(const std::string& path, int& handle) {
  Clear();
  ImageSet = std::make_unique<TMBF>();
  // Items and parts point at the set's units; a lazy set would delete them as it fetches.
  ImageSet->Whole = true;
  ImageSet->Load(path, handle);
  // Replaces a base the owner gave, with null if the set has none. A set that fails to parse gives
  // no entries, and the menu ends up enabled but without items.
  Base = ImageSet->Base.get();
  Path = path;

  for (int32_t i = 0; i < ImageSet->GetCount(); ++i) AddUnit(ImageSet->Entries[size_t(i)].Name, ImageSet->GetUnit(i));

  // F and S stand in for each other, so an item that came with one of them has a picture both when
  // focused and when checked. With neither, both stay null.
  for (auto& item : Items) {
    if (!item->ImageF) item->ImageF = item->ImageS;
    else if (!item->ImageS) item->ImageS = item->ImageF;
  }
  FocusIndex = -1;
  DragItem = nullptr;
  Enabled = true;
  Visible = true;
  Locked = false;
}

// Unit names are a kind letter, an optional axis letter V or H, one skipped character, then the
// item name: "N_vol" and "FV_vol" both feed item "vol", the second also marking it vertical. The
// minimum of three characters keeps substr(3) in range; "NV_" gives an empty name.
void TMenuMan::AddUnit(const std::string& unit_name, TDIBUnit* unit) {
  if (unit_name.size() < 3) return;
  const char kind = unit_name[0];
  if (kind == 'P') {
    auto part = std::make_unique<tagPARTSITEM>();
    part->Unit = unit;
    part->Name = unit_name.substr(2, kMaxNameLength);
    part->Index = int32_t(Parts.size());
    Parts.push_back(std::move(part));
    return;
  }
  TDIBUnit* tagMENUITEM::*field;
  uint32_t bit;
  switch (kind) {
    case 'S': field = &tagMENUITEM::ImageS, bit = tagMENUITEM::kImageS; break;
    case 'D': field = &tagMENUITEM::ImageD, bit = tagMENUITEM::kImageD; break;
    case 'N': field = &tagMENUITEM::ImageN, bit = tagMENUITEM::kImageN; break;
    case 'F': field = &tagMENUITEM::ImageF, bit = tagMENUITEM::kImageF; break;
    case 'O': field = &tagMENUITEM::ImageO, bit = tagMENUITEM::kImageO; break;
    default: return;
  }
  const char axis = unit_name[1];
  if (axis == 'V') bit |= tagMENUITEM::kVertical;
  else if (axis == 'H') bit |= tagMENUITEM::kHorizontal;
  const std::string name = unit_name.substr(axis == 'V' || axis == 'H' ? 3 : 2, kMaxNameLength);

  // Units sharing a name gather in one item, whose index follows the first appearance. The name is
  // already cut to kMaxNameLength here, so longer names that agree up to that length merge as
  // well.
  tagMENUITEM* item = ItemAt(FindItem(name));
  if (!item) {
    auto made = std::make_unique<tagMENUITEM>();
    made->Name = name;
    made->Index = int32_t(Items.size());
    item = made.get();
    Items.push_back(std::move(made));
  }
  // A later unit of the same kind and name replaces the earlier one, while the flag bits
  // accumulate.
  item->*field = unit;
  item->Flags |= bit;
}

// ----- Accessors.

tagMENUITEM* TMenuMan::ItemAt(int32_t i) const {
  return i >= 0 && i < GetItemCount() ? Items[size_t(i)].get() : nullptr;
}

// Unlocking drops the focus just as locking does, and neither fires OnUnFocus.
void TMenuMan::SetLocked(bool on) {
  Locked = on;
  FocusIndex = -1;
}

int32_t TMenuMan::FindItem(std::string_view name) const {
  for (const auto& item : Items)
    if (item->Name == name) return item->Index;
  return -1;
}

std::string TMenuMan::GetItemName(int32_t i) const {
  const tagMENUITEM* item = ItemAt(i);
  return item ? item->Name : std::string();
}

namespace {

// Dirty is set only on a real change; Paint clears it once the item is drawn.
void set_flag(tagMENUITEM* item, bool tagMENUITEM::*flag, bool on) {
  if (!item || item->*flag == on) return;
  item->*flag = on;
  item->Dirty = true;
}

}  // namespace

void TMenuMan::SetItemEnabled(int32_t i, bool on) { set_flag(ItemAt(i), &tagMENUITEM::Enabled, on); }
void TMenuMan::SetItemVisible(int32_t i, bool on) { set_flag(ItemAt(i), &tagMENUITEM::Visible, on); }
void TMenuMan::SetItemChecked(int32_t i, bool on) { set_flag(ItemAt(i), &tagMENUITEM::Checked, on); }

bool TMenuMan::GetItemChecked(int32_t i) const {
  const tagMENUITEM* item = ItemAt(i);
  return item && item->Checked;
}

bool TMenuMan::GetItemDirty(int32_t i) const {
  const tagMENUITEM* item = ItemAt(i);
  return item && item->Dirty;
}

void TMenuMan::SetItemToggle(int32_t i, bool on) {
  // Either value of on unchecks the item, even if Toggle stays the same.
  if (tagMENUITEM* item = ItemAt(i)) {
    item->Toggle = on;
    item->Checked = false;
  }
}

void TMenuMan::SetItemMin(int32_t i, int32_t v) {
  tagMENUITEM* item = ItemAt(i);
  if (!item) return;
  // Min stops at the current Max, so moving a range from 0..100 to 200..300 takes SetItemMax
  // first; the other order would leave Min at 100.
  if (v > item->Max) v = item->Max;
  if (v != item->Min) {
    item->Min = v;
    item->Dirty = true;
  }
  UpdateSliderRange(item);
}

void TMenuMan::SetItemMax(int32_t i, int32_t v) {
  tagMENUITEM* item = ItemAt(i);
  if (!item) return;
  if (v < item->Min) v = item->Min;
  if (v != item->Max) {
    item->Max = v;
    item->Dirty = true;
  }
  UpdateSliderRange(item);
}

void TMenuMan::SetItemValue(int32_t i, int32_t v) {
  tagMENUITEM* item = ItemAt(i);
  if (!item) return;
  if (v < item->Min) v = item->Min;
  if (v > item->Max) v = item->Max;
  if (v != item->Value) {
    item->Value = v;
    item->Dirty = true;
  }
  // Only repositions the knob on the track measured by UpdateSliderRange. With pixels 100..300 and
  // values 0..50 the scale is 4, so a request for 60 is held to 50 and puts the knob at 200.
  // OnChange fires only if the knob's pixel offset changes.
  UpdateSliderPos(item);
}

int32_t TMenuMan::GetItemMax(int32_t i) const {
  const tagMENUITEM* item = ItemAt(i);
  return item ? item->Max : 0;
}

int32_t TMenuMan::GetItemValue(int32_t i) const {
  const tagMENUITEM* item = ItemAt(i);
  return item ? item->Value : 0;
}

// Counts units of the set, not items: with "N_a", "F_a", "N_b", unit 2 belongs to item 1.
TDIBUnit* TMenuMan::GetUnit(int32_t i) const { return ImageSet ? ImageSet->GetUnit(i) : nullptr; }

TDIBUnit* TMenuMan::GetPartUnit(int32_t i) const {
  return i >= 0 && i < int32_t(Parts.size()) ? Parts[size_t(i)]->Unit : nullptr;
}
