// The script menus and the window-button menu.
#include <string>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/menu/menu_man.h"
#include "engine/scenario/scn_play.h"

namespace {

constexpr int32_t kMenuSoundVolume = 60;

}  // namespace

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
  if (Box && BgUnit) Box->CopyUnit(BgUnit, nullptr);
  JumpFromMenu(SubMenu->ResultName);
}

// The chosen item's name is the label to go on at: an item name, "CANCEL" after a cancel,
// "all" for a menu without items.
void TScnPlay::JumpFromMenu(std::string target) {
  Jump(target);
  WaitState = kWaitAdvance;
  Advance();
}

void TScnPlay::MenuFocus(void*, int32_t) { Fire(OnCommand, "MenuFocus"); }

void TScnPlay::MenuUnFocus(void*, int32_t) { Fire(OnCommand, "MenuUnFocus"); }

void TScnPlay::MenuFree(TMenuMan*) { Fire(OnCommand, "MenuClose"); }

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
