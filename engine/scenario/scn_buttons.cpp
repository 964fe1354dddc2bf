// Buttons, choices, register buttons, timed waits and host commands.
#include "engine/presentation/compositor/dib_box.h"
#include "engine/scenario/scn_play.h"
#include "platform/le.h"

void TScnPlay::DoButton(const uint8_t*) {}

void TScnPlay::DoChoice(const uint8_t*) {}

void TScnPlay::AddRegisterButton(const uint8_t*) {}

void TScnPlay::DoWait(const uint8_t* rec) {
  WaitCounter = platform::rd_i16(rec + 2);
  WaitState = WaitCounter != 0 ? kWaitCountdown : kWaitAdvance;
}

int32_t TScnPlay::DoHostCommand(const uint8_t* rec) {
  if (rec[0] < 3 || !OnCommand) return -1;
  return Fire(OnCommand, reinterpret_cast<const char*>(rec + 2));
}

void TScnPlay::ClearButtons() {
  ChoiceTexts.clear();
  DeleteButtons();
}

void TScnPlay::DeleteButtons() {
  ButtonList.clear();
  FocusedButton = HighlightedButton = PressedButton = nullptr;
  State.SetButtonCount(0);
}
