// TMainForm: the screens built on top of the shell, which the frame loop, the button bar
// and the menu bar lead to: the system menu, the staff roll and the menu bar's slot and
// setting handlers. Until they are built they do nothing.
#include "program/main_form.h"

void TMainForm::OpenSysMenu() {}
void TMainForm::SysMenuSelect(void*, int32_t) {}
void TMainForm::StaffRollStep() {}
void TMainForm::LoadItemClick(platform::MenuItem*) {}
void TMainForm::SaveItemClick(platform::MenuItem*) {}
void TMainForm::TextLowItemClick(platform::MenuItem*) {}
void TMainForm::SkipModeItemClick(platform::MenuItem*) {}
void TMainForm::ScreenEffectItemClick(platform::MenuItem*) {}
void TMainForm::BGMVolItemClick(platform::MenuItem*) {}
void TMainForm::VoiceVolItemClick(platform::MenuItem*) {}
void TMainForm::SEVolItemClick(platform::MenuItem*) {}
