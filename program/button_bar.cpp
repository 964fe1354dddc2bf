// TMainForm: the in-game button bar beside the message window, and the shell's answers to
// the scenario player's hooks. The bar follows the window of the layout "イベント": it is
// usable only while that window is shown, and its skip and auto buttons mirror the player.
#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/menu/menu_man.h"
#include "engine/scenario/scn_play.h"
#include "program/main_form.h"

const char TMainForm::kQuickSavePath[] = "Saves\\KESO_zizidQ.Sav";

namespace {
const char kBarLayout[] = "イベント";
// Buttons of the bar, in the image set's item order.
enum : int32_t {
  kQuickSave = 0,
  kQuickLoad = 1,
  kBacklog = 2,
  kSkip = 3,
  kAuto = 4,
  kVoiceReplay = 5,
  kAutoOff = 6,
  kSystemMenu = 7,
};
}  // namespace

void TMainForm::WinMenuSelect(void*, int32_t index) {
  if (!Player || !WinMenu) return;
  switch (index) {
    case kQuickSave:
      // No comment: the block keeps the player's own summary. A failed write is not
      // reported, and the load button comes on anyway.
      Player->SaveToFile(kQuickSavePath, nullptr);
      WinMenu->SetItemEnabled(kQuickLoad, true);
      break;
    case kQuickLoad:
      // The file is checked before the game is stopped: a vanished or refused file leaves
      // the game running as it was.
      if (!Player->CheckSaveFile(kQuickSavePath)) break;
      // Cleared first, so that the stop asks no end-of-scenario question.
      Player->OnEnd = nullptr;
      Player->Stop();
      Player->LoadFromFile(kQuickSavePath);
      ResumeGame();
      break;
    case kBacklog:
      OpenBacklog();
      break;
    case kSkip:
      Player->SetSkip(WinMenu->GetItemChecked(kSkip));
      break;
    case kAuto:
    case kAutoOff:
      // Button 6 is no toggle and never checked: it switches auto mode off.
      Player->SetAutoMode(WinMenu->GetItemChecked(index));
      WinMenu->Paint();
      RequestRedraw();
      break;
    case kVoiceReplay:
      Player->ReplayVoice();
      break;
    case kSystemMenu:
      OpenSysMenu();
      break;
    default:
      break;
  }
}

void TMainForm::WinMenuDraw(TMenuMan*) {}

// Opens the backlog, or closes it when it is open or empty; the player hides its window
// and says so through its window hook.
void TMainForm::OpenBacklog() {
  if (Player) Player->ToggleHistory();
}

void TMainForm::ScnRedraw(TScnPlay*) {
  if (Box) Box->PresentTo(&Window.Canvas());
}

void TMainForm::ScnWindowChange(TScnPlay*) {
  if (!Player || !WinMenu || Player->Paused) return;
  if (Player->GetLayoutName() != kBarLayout) return;
  WinMenu->SetItemChecked(kSkip, Player->ManualSkip);
  WinMenu->SetItemChecked(kAuto, Player->AutoMode);
  WinMenu->Enabled = Player->WindowShown;
  if (Player->WindowShown) {
    WinMenu->Paint();
    RequestRedraw();
  }
}

bool TMainForm::ScnWindowShow(bool shown) {
  if (Mode != kModeGame || !Player || !WinMenu) return false;
  if (!shown) {
    WinMenu->Enabled = false;
    return false;
  }
  if (Player->GetLayoutName() != kBarLayout) return false;
  WinMenu->Enabled = true;
  WinMenu->SetLocked(false);
  // The button under the pointer lights at once.
  WinMenu->MouseMove(this, LastShift, LastMouseX, LastMouseY);
  RequestRedraw();
  return true;
}

void TMainForm::ScnWait(TScnPlay*) {}

void TMainForm::ScnHistoryClose(TScnPlay*) {
  if (!WinMenu) return;
  WinMenu->Enabled = true;
  WinMenu->FocusAt(LastMouseX, LastMouseY);
  WinMenu->Paint();
  RequestRedraw();
}

bool TMainForm::ScnMenuShow(bool show) {
  if (!WinMenu || !Player || Player->Paused || Player->GetLayoutName() != kBarLayout) return true;
  if (show) {
    if (!Player->Frameless) {
      WinMenu->Enabled = true;
      if (Player->WindowShown) WinMenu->Paint();
    }
    return false;
  }
  WinMenu->Enabled = false;
  return true;
}

int32_t TMainForm::ScnCommand(const char*) { return 0; }

void TMainForm::ScnWindowDraw(TScnPlay*) {
  if (!Player || !WinMenu || Player->GetLayoutName() != kBarLayout) return;
  WinMenu->SetItemChecked(kSkip, Player->ManualSkip);
  WinMenu->SetItemChecked(kAuto, Player->AutoMode);
  if (Player->WindowShown) {
    // Composed over the picture without the message window; the player presents the frame.
    WinMenu->BackUnit = Player->BgUnit;
    WinMenu->Paint();
  }
}

bool TMainForm::ScnReadSkipCancel() { return true; }

int32_t TMainForm::ScnFileChange(const char*) { return 0; }
