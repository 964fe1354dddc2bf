// The script menus and the window-button menu.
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

void TScnPlay::PaintScriptMenus() {}

void TScnPlay::SetWindowMenuSkip(bool) {}

void TScnPlay::DisableWindowMenu() {}

void TScnPlay::ShowWindowMenu() {
  if (!WindowMenu) return;
  WindowMenu->SetEnabled(true);
  WindowMenu->Paint();
}
