// The script menus and the window-button menu.
#include <string>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/menu/menu_man.h"
#include "engine/scenario/scn_play.h"

namespace {

// Loads menus from the data archive, lays them over the scene or in its place, and turns a chosen
// item into a jump in the script. A selection comes back through the hooks to MenuSelect or
// SubMenuSelect, and JumpFromMenu then moves to the label and advances. While a script menu is
// open, WorkUnit holds the picture that CloseScriptMenu copies back into BgUnit.
constexpr int32_t kMenuSoundVolume = 60;

}  // namespace

// The caller takes ownership of the returned menu; null means the entry could not be opened.
TMenuMan* TScnPlay::LoadMenu(const std::string& path) {
  if (!DataArchive || !DataArchive->OpenFile(path)) return nullptr;
  auto* menu = new TMenuMan(Box);
  menu->Load(DataArchive->Path, DataArchive->Handle);
  DataArchive->DetachHandle();
  menu->OnSound = [this](void* sender, int32_t code) { MenuSound(sender, code); };
  return menu;
}

void TScnPlay::MenuSound(void*, int32_t code) {
  const std::string* name = code == TMenuMan::kSoundClick   ? &ClickSoundName
                            : code == TMenuMan::kSoundFocus ? &FocusSoundName
                                                            : nullptr;
  if (name && !name->empty()) PlayMenuSound(name->c_str(), kMenuSoundVolume);
}

void TScnPlay::DeleteScriptMenus() {
  ScriptMenu.reset();
  SubMenu.reset();
}

void TScnPlay::PaintScriptMenus() {
  if (ScriptMenu) ScriptMenu->Paint();
  if (SubMenu) SubMenu->Paint();
}

void TScnPlay::MenuSelect(void*, int32_t) {
  if (ScriptMenu) JumpFromMenu(ScriptMenu->ResultName);
}

void TScnPlay::SubMenuSelect(void*, int32_t) {
  if (!SubMenu) return;
  // What is on the screen becomes the background before the script goes on.
  if (Box && BgUnit) Box->CopyUnit(BgUnit, nullptr);
  JumpFromMenu(SubMenu->ResultName);
}

// The chosen item's name is the label to go on at: an item name, "CANCEL" after a cancel,
// "all" for a menu without items.
void TScnPlay::JumpFromMenu(std::string target) {
  // The target is a copy because the script run by Advance may close the menu that owns
  // ResultName.
  Jump(target);
  WaitState = kWaitAdvance;
  Advance();
}

void TScnPlay::MenuFocus(void*, int32_t) { Fire(OnCommand, "MenuFocus"); }

void TScnPlay::MenuUnFocus(void*, int32_t) { Fire(OnCommand, "MenuUnFocus"); }

void TScnPlay::MenuFree(TMenuMan*) { Fire(OnCommand, "MenuClose"); }

void TScnPlay::HookScriptMenu(TMenuMan& menu) {
  menu.OnSelect = [this](void* sender, int32_t index) { MenuSelect(sender, index); };
  menu.OnFocus = [this](void* sender, int32_t index) { MenuFocus(sender, index); };
  menu.OnUnFocus = [this](void* sender, int32_t index) { MenuUnFocus(sender, index); };
  menu.OnFree = [this](TMenuMan* m) { MenuFree(m); };
}

void TScnPlay::OpenScriptMenu(const std::string& file) {
  // The old menu goes first, so a file that does not load leaves no script menu open.
  ScriptMenu.reset();
  TMenuMan* loaded = LoadMenu("Data\\" + file);
  if (!loaded) return;
  ScriptMenu = own(loaded);
  TMenuMan& menu = *ScriptMenu;

  // Nothing of the scene's buttons, parts or animations stays over the menu.
  ClearButtons();
  State.SetPartCount(0);
  State.SetAnimationCount(0);
  State.SetButtonCount(0);
  DisableWindowMenu();

  CurrentLayout = Box ? Box->GetTextLayout(0) : nullptr;
  WindowShown = false;
  WindowFrameDrawn = false;
  Fire(OnWindowShow, false);
  NotifyWindowChange();
  RedrawRequest = true;

  // LoadMenu leaves the archive's path here; a save keeps the name it reopens.
  menu.Path = file;
  HookScriptMenu(menu);
  if (GalleryMode) DisableUnseenCGItems();
  if (ScenarioListMode) DisableUnseenScenarioItems();

  // The backdrop: a base that covers the screen is the new picture; a smaller one is
  // composed over the current picture; without one the current picture is the base.
  TDIBUnit* base = menu.GetBase();
  // Both sides must reach the size of BgUnit: over 800 x 600, a base of 800 x 600 replaces the
  // picture, while one of 800 x 500 is composed over it.
  if (base && BgUnit && base->Width >= BgUnit->Width && base->Height >= BgUnit->Height) {
    ResetWindowPages();
    State.SetLayerCount(0);
    if (Box) Box->Draw(WorkUnit, base, 0, 0);
  } else if (base) {
    if (Box) Box->CopyUnit(WorkUnit, BgUnit);
    menu.BackUnit = BgUnit;
  } else {
    if (Box) Box->CopyUnit(WorkUnit, BgUnit);
    ResetWindowPages();
    State.SetLayerCount(0);
    menu.SetBase(BgUnit);
  }

  // Uses the last recorded pointer position, so an item under a resting pointer can take the focus
  // without a move.
  menu.FocusAt(MouseX, MouseY);
  menu.Paint();
  NotifyRedraw();
  DataArchive->DetachHandle();
}

void TScnPlay::CloseScriptMenu() {
  if (ScriptMenu) {
    if (Box) Box->CopyUnit(BgUnit, WorkUnit);
    DrawBgToScreen();
    ScriptMenu.reset();
  }
  // Sent even when no script menu was open.
  FireHostValue(0);
}

// Leaves the script menu open, takes the path without adding a folder, and hooks only the
// selection.
void TScnPlay::OpenSubMenu(const std::string& file) {
  SubMenu.reset();
  if (!DataArchive || !DataArchive->OpenFile(file)) return;
  RedrawRequest = true;
  // Not through LoadMenu: the second menu plays no sounds.
  SubMenu = own(new TMenuMan(Box));
  TMenuMan& menu = *SubMenu;
  menu.Load(DataArchive->Path, DataArchive->Handle);
  DataArchive->DetachHandle();
  menu.Path = file;
  menu.OnSelect = [this](void* sender, int32_t index) { SubMenuSelect(sender, index); };
  if (TDIBUnit* base = menu.GetBase()) {
    // A base of any size is drawn into BgUnit and the scene's layers are dropped; without a base
    // the scene stays.
    State.SetLayerCount(0);
    if (Box) Box->Draw(BgUnit, base, 0, 0);
    DrawBgToScreen();
    ClearLayers();
  }
  menu.FocusAt(MouseX, MouseY);
  NotifyRedraw();
}

// Takes "ALL", a prefix after a star, or one exact name: "*CG" unchecks each item whose name
// starts with "CG", and a lone "*" matches every item.
void TScnPlay::UncheckMenuItems(std::string_view name) {
  if (!ScriptMenu || name.empty()) return;
  TMenuMan& menu = *ScriptMenu;
  const bool all = name == "ALL", prefix = name[0] == '*';
  if (!all && !prefix) {
    menu.SetItemChecked(menu.FindItem(name), false);
    return;
  }
  const std::string_view rest = name.substr(1);
  for (int32_t i = 0; i < menu.GetItemCount(); ++i)
    if (all || std::string_view(menu.Items[size_t(i)]->Name).starts_with(rest)) menu.SetItemChecked(i, false);
}

void TScnPlay::SetWindowMenuSkip(bool checked) {
  if (WindowMenu) WindowMenu->SetItemChecked(WindowMenu->FindItem("SKIP"), checked);
}

void TScnPlay::DisableWindowMenu() {
  if (WindowMenu) WindowMenu->SetEnabled(false);
}

void TScnPlay::ShowWindowMenu() {
  if (!WindowMenu) return;
  WindowMenu->SetEnabled(true);
  WindowMenu->Paint();
}
