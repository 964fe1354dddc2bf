// TMainForm: closing the window, the end of the scenario, and the engine's destruction.
#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/menu/menu_man.h"
#include "engine/scenario/scn_play.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "program/main_form.h"
#include "sound/sonaru.h"

void TMainForm::ExitItemClick(void*) { ExitGame(); }

void TMainForm::ExitGame() {
  if (Player) Player->SetSkip(false);
  Window.Close();
}

void TMainForm::ScnEnd() {
  if (!Player) return;
  Player->OnEnd = nullptr;
  Player->Stop();
  SubMode = 0;
  if (platform::message_boxes().Show("ゲームを終了しますか。", kCaption, platform::MessageBoxKind::YesNo) ==
      platform::MessageBoxResult::Yes) {
    ExitConfirmed = true;
    Window.Close();
  } else {
    ReturnToTitle(false);
  }
}

void TMainForm::FormCloseQuery(void*, bool& CanClose) {
  // The window stays open while the staff roll runs. Once it is over the game can close:
  // the end of the scenario, whose Yes closes the window, can come in this mode too.
  if (Mode == kModeStaffRoll && (SubMode == kRollStart || SubMode == kRollRunning || SubMode == kRollSkip)) {
    CanClose = false;
    ExitConfirmed = false;
    return;
  }
  if (Player) Player->SetSkip(false);
  if (!ExitConfirmed &&
      platform::message_boxes().Show("ゲームを終了します。", kCaption, platform::MessageBoxKind::OkCancel) ==
          platform::MessageBoxResult::Cancel)
    CanClose = false;
}

void TMainForm::FormClose(void*, platform::CloseAction&) {
  // The desktop's own display mode comes back whatever the game shows. The window is left
  // as it is until it goes with the program: leaving full screen here could raise an
  // activation change before the settings are written, and the settings keep the
  // full-screen setting, so that the next start is full screen again.
  Screen.RestoreMode();
  SaveSystemFile();
}

void TMainForm::FormDestroy(void*) {
  StopMovie();
  SN_Close();
  platform::sleep_ms(10);
  ReleaseEngine();
  platform::sleep_ms(200);
}

void TMainForm::ReleaseEngine() {
  SysMenu.reset();
  SysMenuArt.reset();
  SysMenuBase.reset();
  WinMenu.reset();
  // The player deletes its archives and the menus it made; its surfaces go through the
  // compositor, so it goes before the compositor.
  DataArchive = nullptr;
  Player.reset();
  StoreUnit = nullptr;
  Box.reset();
  ConfigMenu.reset();
  DialogMenu.reset();
  ExtrasMenu.reset();
  ExtrasPageMenu.reset();
  StaffRollImage.reset();
  EventList.clear();
}
