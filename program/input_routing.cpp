// TMainForm: where the window's input goes. Every press and move has one receiver, chosen
// in a fixed order: an open dialog takes everything (that is what makes it modal), then
// the opening movie and the staff roll take their right clicks, the configuration and
// extras screens take the pointer in their modes, and otherwise the system menu, the
// in-game button bar and last the scenario player, which records the event for its next
// step. Keys always go to the player; no menu takes the keyboard.
#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/menu/menu_man.h"
#include "engine/scenario/scn_play.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "program/main_form.h"

namespace {
// The pause after a switch between window and full screen.
constexpr uint32_t kDisplaySwitchPauseMs = 1000;
}  // namespace

void TMainForm::FormKeyDown(void*, uint16_t& Key, platform::ShiftState Shift) {
  if (Player) Player->KeyDown(Key, Shift);
  if ((Box && Box->MoviePlaying) || Key != platform::kKeyReturn || !(Shift & platform::kShiftAlt)) return;
  if (FullScreen)
    LeaveFullScreen();
  else
    EnterFullScreen();
  // The pause holds the loop: the switch is sent to the display before it.
  Window.Flush();
  platform::sleep_ms(kDisplaySwitchPauseMs);
}

void TMainForm::FormKeyUp(void*, uint16_t& Key, platform::ShiftState Shift) {
  if (Player) Player->KeyUp(Key, Shift);
}

// Every receiver is checked before use: the menus and the player exist only after a
// complete start, and a dialog or the configuration screen may have closed.
void TMainForm::FormMouseDown(void*, platform::MouseButton Button, platform::ShiftState Shift, int32_t X, int32_t Y) {
  if (DialogMenu) {
    // Its choice may delete it: nothing of it is touched after the press.
    if (DialogMenu->MouseDown(this, Button, Shift, X, Y)) RequestRedraw();
    return;
  }
  if (Button == platform::kMouseRight) {
    if (Mode == kModeTitle && SubMode == 1) {
      if (Box && Box->MoviePlaying) {
        Box->StopMovie();
        StopMovie();
      }
      return;
    }
    if (Mode == kModeStaffRoll && SysFile.StaffRollSkip()) {
      if (Box && Box->MoviePlaying) {
        Box->StopMovie();
        StopMovie();
      } else if (SubMode == 2) {
        SubMode = 99;
      }
      return;
    }
  }
  if (Mode == kModeEventViewer) {
    NextEventImage();
    return;
  }
  if (Mode == kModeConfig) {
    if (ConfigMenu && ConfigMenu->MouseDown(this, Button, Shift, X, Y)) RequestRedraw();
    return;
  }
  // Only a message box raised inside a frame lets a press arrive during it.
  if (InFrameStep || NotShown) return;
  if (Mode == kModeExtrasList) {
    if (ExtrasMouseDown(this, Button, Shift, X, Y)) RequestRedraw();
    return;
  }
  // The system menu's own choice handler redraws.
  if (SysMenu && SysMenu->MouseDown(this, Button, Shift, X, Y)) return;
  if (WinMenu && ((Player && Player->WindowShown) || Mode == kModeGame) && WinMenu->MouseDown(this, Button, Shift, X, Y))
    return;
  if (Player) Player->MouseDown(Button, Shift, X, Y);
}

void TMainForm::FormMouseUp(void*, platform::MouseButton Button, platform::ShiftState Shift, int32_t X, int32_t Y) {
  // Only the backlog's scroll bar cares about a release; no menu takes one.
  if (Mode != kModeConfig && Player) Player->MouseUp(Button, Shift, X, Y);
}

void TMainForm::FormMouseMove(void*, platform::ShiftState Shift, int32_t X, int32_t Y) {
  if (X == LastMouseX && Y == LastMouseY) return;
  // Replayed to the button bar whenever it shows again.
  LastMouseX = X;
  LastMouseY = Y;
  LastShift = Shift;
  if (DialogMenu) {
    if (DialogMenu->MouseMove(this, Shift, X, Y)) RequestRedraw();
    return;
  }
  if (Player && Player->HistoryOpen) {
    Player->MouseMove(Shift, X, Y);
    return;
  }
  if (Mode == kModeConfig) {
    if (ConfigMenu && ConfigMenu->MouseMove(this, Shift, X, Y)) RequestRedraw();
    return;
  }
  if (Player) Player->MouseMove(Shift, X, Y);
  if (WinMenu && Player && Player->WindowShown && WinMenu->MouseMove(this, Shift, X, Y)) {
    RequestRedraw();
    return;
  }
  if (SysMenu && SysMenu->Enabled && SysMenu->MouseMove(this, Shift, X, Y)) {
    RequestRedraw();
    return;
  }
  if (Mode == kModeExtrasList && ExtrasMouseMove(this, Shift, X, Y)) RequestRedraw();
}

void TMainForm::FormMouseWheel(void*, platform::ShiftState, int32_t, int32_t, int32_t, bool&) {}

void TMainForm::FormMouseWheelDown(void*, platform::ShiftState, int32_t, int32_t, bool& Handled) {
  if (Player) Player->WheelDown();
  Handled = true;
}

void TMainForm::FormMouseWheelUp(void*, platform::ShiftState, int32_t, int32_t, bool& Handled) {
  if (Player) Player->WheelUp();
  Handled = true;
}

void TMainForm::FormDeactivate(void*) {
  // A skip held with Ctrl ends when the window loses the keyboard.
  if (Player) Player->SetSkip(false);
}
