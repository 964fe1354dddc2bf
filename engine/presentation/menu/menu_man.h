#pragma once
// TMenuMan: one button menu on the screen. Its items, sliders and decorative parts are all
// pictures of one image set, sorted by their unit names; the menu knows no button by
// meaning. It follows the pointer, draws through the compositor and reports focus changes,
// clicks, cancels and slider moves through its hooks.
//
// Sources: menu_man.cpp (construction, loading, accessors), menu_input.cpp (focus, clicks,
// drags, slider arithmetic), menu_draw.cpp (drawing).
//
// Unit names: the first character picks the item image (S checked, D disabled, N normal,
// F focused, O drawn over a focused item) or a part (P); any other unit is not used. For an
// item image a second character V or H makes the item a vertical or horizontal slider and
// the name starts at the fourth character, else at the third; a part's name starts at the
// third. The character before the name is skipped whatever it is (by convention "_").
// Names shorter than 3 characters are ignored, names are cut to kMaxNameLength, and all
// units of one item name (compared exactly) make one item.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/presentation/image/dib_unit.h"
#include "platform/hook.h"
#include "platform/mouse.h"

class TDIBBox;
class TMBF;

struct tagMENUITEM {
  static constexpr uint32_t kImageS = 0x01, kImageD = 0x02, kImageN = 0x04, kImageF = 0x08, kImageO = 0x10;
  static constexpr uint32_t kVertical = 0x20, kHorizontal = 0x40, kSlider = kVertical | kHorizontal;

  bool Visible = true;   // invisible items are neither drawn nor hit
  bool Enabled = true;   // disabled items draw their D image and are not hit
  bool Focused = false;  // set by Paint
  bool Checked = false;  // drawn with the S image; entering it is silent
  bool Toggle = false;   // a click inverts Checked
  bool Dirty = false;    // a state change since Paint last drew the item
  // Units of the menu's image set.
  TDIBUnit* ImageS = nullptr;
  TDIBUnit* ImageD = nullptr;
  TDIBUnit* ImageN = nullptr;
  TDIBUnit* ImageF = nullptr;
  TDIBUnit* ImageO = nullptr;
  uint32_t Flags = 0;  // the images the set gave, and the slider bits
  int32_t Min = 0;
  int32_t Max = 0;
  int32_t Value = 0;
  int32_t PixelMin = 0;  // the track on the slider's axis, in screen pixels
  int32_t PixelMax = 0;
  int32_t Knob = 0;      // knob offset from PixelMin
  int32_t LastX = 0;     // where Paint last drew the item
  int32_t LastY = 0;
  double Scale = 0;      // pixels per value unit; 0 until first computed
  int32_t GrabX = 0;     // pointer minus (LastX, LastY) at the press that started a drag
  int32_t GrabY = 0;
  std::string Name;
  int32_t Index = 0;

  bool IsVertical() const { return (Flags & kVertical) != 0; }
  bool IsHorizontal() const { return (Flags & kSlider) == kHorizontal; }
  bool IsSlider() const { return (Flags & kSlider) != 0; }
};

struct tagPARTSITEM {
  TDIBUnit* Unit = nullptr;  // of the menu's image set
  std::string Name;
  int32_t Index = 0;
};

class TMenuMan {
 public:
  static constexpr size_t kMaxNameLength = 128;
  // Codes of OnSound.
  enum : int32_t { kSoundClick = 0, kSoundFocus = 1, kSoundUnFocus = 2, kSoundCancel = 3 };
  // OnSelect's index for a cancel and for a click on a menu without items.
  static constexpr int32_t kSelectCancel = 99, kSelectAll = 100;

  // Hooks whose first argument is Sender are fired with a null Sender.
  using IndexEvent = std::function<void(void* Sender, int32_t index)>;
  using MenuEvent = std::function<void(TMenuMan* menu)>;

  explicit TMenuMan(TDIBBox* box);
  ~TMenuMan();
  TMenuMan(const TMenuMan&) = delete;
  TMenuMan& operator=(const TMenuMan&) = delete;

  std::unique_ptr<TMBF> ImageSet;  // null before Load
  TDIBBox* Box;                    // not owned
  std::vector<std::unique_ptr<tagMENUITEM>> Items;  // an item's index is its position
  std::vector<std::unique_ptr<tagPARTSITEM>> Parts;
  TDIBUnit* Base = nullptr;        // not owned: the set's base image after Load, or SetBase's
  tagMENUITEM* DragItem = nullptr;
  bool Enabled = false;            // the menu draws and takes input only enabled and visible
  bool Visible = false;
  bool Locked = false;             // pointer input is ignored; drawing goes on
  bool CancelOnRightClick = false;
  bool HighlightFocus = true;      // the focused item shows its F image; focus changes repaint
  bool ClickSound = true;
  IndexEvent OnSelect;   // an item index, kSelectCancel or kSelectAll; the handler may delete the menu
  IndexEvent OnFocus;
  IndexEvent OnUnFocus;  // index -1
  IndexEvent OnChange;   // a slider's knob moved; the item's Index
  MenuEvent OnDraw;      // at the end of every Paint that draws
  MenuEvent OnFree;      // first thing in the destructor
  IndexEvent OnSound;    // a kSound code
  TDIBUnit* BackUnit = nullptr;  // not owned: when set, images are composed over it
  std::string Path;
  int32_t FocusIndex = -1;
  int32_t LastX = 0;  // the last point FocusAt accepted
  int32_t LastY = 0;
  std::string ResultName;  // the item last focused or clicked, "CANCEL", "all" or empty
  std::unique_ptr<TDIBUnit> SaveUnder;  // the owner's, deleted with the menu

  // ---- Construction and loading (menu_man.cpp) ----------------------------------------
  // Builds the menu from the image set at the handle's position, which is consumed; path
  // names the file that holds the set (the archive's, for an entry). The set is always
  // loaded whole, since the menu keeps pointers to its units.
  void Load(const std::string& path, int& handle);
  void Clear();
  void ClearItems();
  void ClearParts();

  // ---- Accessors (menu_man.cpp): bad indices make setters do nothing and getters neutral.
  void SetEnabled(bool on) { Enabled = on; }
  void SetVisible(bool on) { Visible = on; }
  // Drops the focus silently; after unlocking, the owner runs a focus test and repaints.
  void SetLocked(bool on);
  TDIBUnit* GetBase() const { return Base; }
  void SetBase(TDIBUnit* unit) { Base = unit; }
  int32_t GetItemCount() const { return int32_t(Items.size()); }
  int32_t FindItem(std::string_view name) const;  // exact; -1 when none
  std::string GetItemName(int32_t i) const;
  void SetItemEnabled(int32_t i, bool on);
  void SetItemVisible(int32_t i, bool on);
  void SetItemChecked(int32_t i, bool on);
  bool GetItemChecked(int32_t i) const;
  bool GetItemDirty(int32_t i) const;
  void SetItemToggle(int32_t i, bool on);  // also clears Checked
  // Min and Max keep Min <= Max but do not re-clamp Value.
  void SetItemMin(int32_t i, int32_t v);
  void SetItemMax(int32_t i, int32_t v);
  void SetItemValue(int32_t i, int32_t v);
  int32_t GetItemMax(int32_t i) const;
  int32_t GetItemValue(int32_t i) const;
  TDIBUnit* GetUnit(int32_t i) const;
  TDIBUnit* GetPartUnit(int32_t i) const;

  // ---- Input (menu_input.cpp). Coordinates are screen-unit pixels. -------------------
  // True when the focus changed.
  bool FocusAt(int32_t x, int32_t y);
  // True when a slider moved or the focus changed. A running drag follows the pointer
  // whether or not the menu takes input.
  bool MouseMove(void* Sender, platform::ShiftState shift, int32_t X, int32_t Y);
  // True when the press was taken. A press acts on the item that the last focus test left
  // focused. OnSelect is the last thing it does: its handler may delete the menu.
  bool MouseDown(void* Sender, int32_t button, platform::ShiftState shift, int32_t X, int32_t Y);
  bool MouseUp(void* Sender, int32_t button, platform::ShiftState shift, int32_t X, int32_t Y);

  // ---- Slider arithmetic (menu_input.cpp). Values count from 0 along the track. -------
  void UpdateSliderRange(tagMENUITEM* item);
  void UpdateSliderPos(tagMENUITEM* item);

  // ---- Drawing (menu_draw.cpp) --------------------------------------------------------
  void Paint();
  void DrawBase();
  // Draws the first part of that name into the base, which keeps it.
  void DrawPart(std::string_view name);

 private:
  tagMENUITEM* ItemAt(int32_t i) const;
  void AddUnit(const std::string& unit_name, TDIBUnit* unit);
  // Where an item image is placed: its own position, but on a slider's axis the knob's.
  static void ImagePosition(const tagMENUITEM& item, const TDIBUnit& image, int32_t& x, int32_t& y);
  int32_t HitTest(int32_t x, int32_t y) const;
  // Through a copy: a handler may clear its own hook.
  static void Fire(const IndexEvent& hook, int32_t arg) { platform::fire_hook(hook, nullptr, arg); }
};
