// TMainForm: the system menu, the game's pause menu over the running picture; the two
// modal dialogs it leads to (back to the title, leave the game), each a button menu of its
// own; and the sub-screen. The menu is drawn over a capture of the screen under it and
// takes that capture back when it closes; a dialog saves the whole screen and the pause
// state and gives both back.
#include <memory>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/image/dib_unit.h"
#include "engine/presentation/menu/menu_man.h"
#include "engine/scenario/scn_play.h"
#include "program/main_form.h"

const char TMainForm::kExitDialog[] = "終了ダイアログ.mbf";
const char TMainForm::kTitleDialog[] = "タイトルダイアログ.mbf";

namespace {
// Buttons of the system menu, in the image set's item order.
enum : int32_t {
  kSubScreen = 0,
  kSubScreen2 = 1,
  kConfig = 2,
  kTitle = 3,
  kExit = 4,
  kClose = 5,
};
constexpr int32_t kScreenWidth = 800, kScreenHeight = 600;

// A 24-bit unit of that size and place holding what the screen shows there now.
std::unique_ptr<TDIBUnit> capture_screen(TDIBBox& box, int32_t x, int32_t y, int32_t width, int32_t height) {
  auto unit = std::make_unique<TDIBUnit>();
  unit->Create(width, height, 24);
  unit->X = x;
  unit->Y = y;
  box.GrabRect(unit.get(), nullptr, TRect{x, y, x + width, y + height});
  return unit;
}
}  // namespace

void TMainForm::OpenSysMenu() {
  if (!SysMenu || !Box || !Player) return;
  if (WinMenu) WinMenu->Enabled = false;
  if (Mode == kModeSceneReplay) {
    SysMenu->SetItemEnabled(kSubScreen, false);
    SysMenu->SetItemEnabled(kSubScreen2, false);
  } else if (Mode == kModeGame) {
    SysMenu->SetItemEnabled(kSubScreen, Player->WindowShown);
    SysMenu->SetItemEnabled(kSubScreen2, true);
  }
  if (!SysMenuArt) {
    // Without a base image the menu's first part is its panel.
    if (TDIBUnit* part = SysMenu->GetPartUnit(0)) {
      SysMenu->SaveUnder = capture_screen(*Box, part->X, part->Y, part->Width, part->Height);
      Box->Draw(nullptr, part, part->X, part->Y);
    } else {
      // Neither a base nor a panel: the whole screen is kept, so that closing takes the
      // items away again.
      SysMenu->SaveUnder = capture_screen(*Box, 0, 0, kScreenWidth, kScreenHeight);
    }
  } else {
    std::unique_ptr<TDIBUnit> under =
        capture_screen(*Box, SysMenuArt->X, SysMenuArt->Y, SysMenuArt->Width, SysMenuArt->Height);
    // The menu's base is the picture under it with the art over it.
    Box->Draw(SysMenuBase.get(), under.get(), 0, 0);
    Box->Draw(SysMenuBase.get(), SysMenuArt.get(), 0, 0);
    SysMenu->SaveUnder = std::move(under);
  }
  SysMenu->Enabled = true;
  SysMenu->Visible = true;
  SysMenu->SetLocked(false);
  SysMenu->Paint();
  RequestRedraw();
  SysMenuPrevPaused = Player->Paused;
  Player->SetPause(true);
}

void TMainForm::CloseSysMenu(bool restoreScreen) {
  if (!SysMenu || !SysMenu->Enabled) return;
  if (restoreScreen && Box) {
    if (TDIBUnit* under = SysMenu->SaveUnder.get())
      Box->Draw(nullptr, under, under->X, under->Y);
    else
      SysMenu->DrawBase();
  }
  if (Player) {
    if (Mode == kModeGame || Mode == kModeSceneReplay) {
      Player->SetPause(false);
      if (Player->WindowShown && WinMenu) {
        WinMenu->Enabled = true;
        WinMenu->FocusAt(LastMouseX, LastMouseY);
        WinMenu->Paint();
      }
    }
    Player->SetPause(SysMenuPrevPaused);
  }
  // It stays enabled: a hidden menu takes no input.
  SysMenu->Visible = false;
  RequestRedraw();
}

void TMainForm::SysMenuSelect(void*, int32_t index) {
  switch (index) {
    case kSubScreen:
    case kSubScreen2:
      CloseSysMenu(true);
      // The line being typed is drawn whole before the picture is kept.
      if (Player) Player->FlushText();
      EnterSubScreen();
      break;
    case kConfig:
      CloseSysMenu(true);
      OpenConfig();
      break;
    case kTitle:
      CloseSysMenu(true);
      if (Mode == kModeSceneReplay) {
        // During a scene replay the menu leads back to the scene list instead, as the end
        // of the scene does.
        ScnRecallEnd();
      } else {
        DialogKind = kDialogTitle;
        OpenDialog(kTitleDialog, true);
      }
      break;
    case kExit:
      CloseSysMenu(true);
      DialogKind = kDialogExit;
      OpenDialog(kExitDialog, true);
      break;
    case kClose:
    case TMenuMan::kSelectCancel:
      CloseSysMenu(true);
      break;
    default:
      break;
  }
}

void TMainForm::OpenDialog(const std::string& name, bool saveScreen) {
  if (!Player) return;
  DialogPrevPaused = Player->Paused;
  Player->SetPause(true);
  if (saveScreen) {
    // The picture with the message window.
    Player->SaveMessageLayer();
    SaveScreen();
  }
  DialogSavedScreen = saveScreen;
  DialogReturnMode = Mode;
  Mode = kModeDialog;
  if (DialogReturnMode == kModeGame) {
    if (WinMenu) WinMenu->SetLocked(true);
    if (SysMenu) SysMenu->SetLocked(true);
  }
  DialogMenu.reset();
  DialogMenu.reset(Player->LoadMenu("data\\" + name));
  if (!DialogMenu) {
    // A dialog that did not load would leave nothing to take the input: the game would
    // stand still for good. It closes at once instead.
    CloseDialog();
    return;
  }
  DialogMenu->OnSelect = [this](void* sender, int32_t i) { DialogSelect(sender, i); };
  DialogMenu->Paint();
  RequestRedraw();
}

void TMainForm::CloseDialog() {
  switch (DialogReturnMode) {
    case kModeGame:
      if (WinMenu) WinMenu->SetLocked(false);
      if (SysMenu) SysMenu->SetLocked(false);
      break;
    case kModeTitle:
      SubMode = 3;
      break;
    case kModeConfig:
      if (ConfigMenu) ConfigMenu->Paint();
      RequestRedraw();
      break;
    default:
      SubMode = 0;
      break;
  }
  DialogMenu.reset();
  Mode = DialogReturnMode;
  if (DialogSavedScreen) {
    RestoreScreen();
    RequestRedraw();
  }
  if (Player) Player->SetPause(DialogPrevPaused);
}

void TMainForm::DialogSelect(void*, int32_t index) {
  switch (DialogKind) {
    case kDialogExit:
      if (index == 0) {
        // Asked already: the close asks no second question.
        ExitConfirmed = true;
        Window.Close();
      } else {
        CloseDialog();
      }
      break;
    case kDialogTitle:
      CloseDialog();
      if (index == 0) ReturnToTitle(false);
      break;
    default:
      CloseDialog();
      break;
  }
}

// There is no screen of its own and no way out: the picture stays, the player stays paused
// and both menus stay locked; only the window's own controls still act.
void TMainForm::EnterSubScreen() {
  ShowBusyCursor();
  if (Mode == kModeGame && Player) {
    Player->SetPause(true);
    Player->SaveMessageLayer();
  }
  SaveScreen();
  ReturnMode = Mode;
  Mode = kModeSubScreen;
  if (ReturnMode == kModeGame || ReturnMode == kModeSceneReplay) {
    if (WinMenu) WinMenu->SetLocked(true);
    if (SysMenu) SysMenu->SetLocked(true);
  }
  RestoreCursor();
}
