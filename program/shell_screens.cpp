// TMainForm: the screens built on top of the shell that the frame loop, the system menu and
// the input routing lead to: the extras and the staff roll. Until they are built they do
// nothing.
#include "program/main_form.h"

void TMainForm::OpenSceneRecall() {}
bool TMainForm::ExtrasMouseDown(void*, platform::MouseButton, platform::ShiftState, int32_t, int32_t) { return false; }
bool TMainForm::ExtrasMouseMove(void*, platform::ShiftState, int32_t, int32_t) { return false; }
void TMainForm::NextEventImage() {}
void TMainForm::StaffRollStep() {}
