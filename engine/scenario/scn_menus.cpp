// The script menus and the window-button menu.
#include "engine/scenario/scn_play.h"

void TScnPlay::DeleteScriptMenus() {
  ScriptMenu.reset();
  SubMenu.reset();
}

void TScnPlay::PaintScriptMenus() {}

void TScnPlay::SetWindowMenuSkip(bool) {}

void TScnPlay::DisableWindowMenu() {}
