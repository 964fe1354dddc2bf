// TMainForm: the screens built on top of the shell, which the frame loop and the button
// bar lead to: the system menu and the staff roll. Until they are built they do nothing.
#include "program/main_form.h"

void TMainForm::OpenSysMenu() {}
void TMainForm::SysMenuSelect(void*, int32_t) {}
void TMainForm::StaffRollStep() {}
