// TMainForm: window and full screen. No display mode is changed: full screen is the window
// over the whole monitor with the picture scaled to fit, and the desktop emulates the mode
// (while it is set, the screen reads 800 x 600).
#include "engine/scenario/scn_play.h"
#include "program/main_form.h"

namespace {
constexpr int32_t kModeWidth = 800, kModeHeight = 600;
}

void TMainForm::EnterFullScreen() {
  if (!Screen.TestMode(kModeWidth, kModeHeight)) return;
  // A window that already is full screen is left alone, so that repeated activations
  // cannot loop; nothing is switched then, so no deactivation of the switch's own is to be
  // ignored (were it marked, every activation would swallow the next real deactivation and
  // full screen could never be left by switching to another program).
  const bool switching = !Window.IsFullScreen();
  if (switching) DisplayChanging = true;
  // Borderless over the monitor without the menu bar.
  Window.SetMenu(nullptr);
  Window.SetClientSize(kModeWidth, kModeHeight);
  if (switching) Window.SetFullScreen(true);
  Screen.ChangeMode(kModeWidth, kModeHeight);
  Screen.ScreenSize(ScreenWidth, ScreenHeight);
  FullScreen = true;
  SysFile.SetFullScreen(1);
  // The input method's status window has no counterpart to close.
}

void TMainForm::LeaveFullScreen() {
  DisplayChanging = true;
  Screen.RestoreMode();
  Screen.ScreenSize(ScreenWidth, ScreenHeight);
  DesktopWidth = ScreenWidth;
  DesktopHeight = ScreenHeight;
  if (ScreenWidth <= kModeWidth || ScreenHeight <= kModeHeight) {
    EnterFullScreen();
    return;
  }
  // The menu bar stays detached for the rest of the run.
  Window.SetFullScreen(false);
  Window.SetClientSize(kModeWidth, kModeHeight);
  FullScreen = false;
  // Centred on its own monitor, whose size the screen reads: positions are global, so
  // without the monitor's origin the window would come back on another monitor or across two.
  platform::Rect bounds = Window.BoundsRect();
  int32_t left = 0, top = 0;
  Screen.MonitorOrigin(left, top);
  Window.SetPosition(left + (ScreenWidth - bounds.Width()) / 2, top + (ScreenHeight - bounds.Height()) / 2);
  DisplayChanging = false;
  SysFile.SetFullScreen(0);
}

void TMainForm::AppActivate(void*) {
  Screen.ScreenSize(ScreenWidth, ScreenHeight);
  if (ScreenWidth <= kModeWidth || ScreenHeight <= kModeHeight)
    EnterFullScreen();
  else if (FullScreen)
    LeaveFullScreen();
}

void TMainForm::AppDeactivate(void*) {
  if (Player) Player->SetSkip(false);
  if (DisplayChanging) {
    DisplayChanging = false;
    return;
  }
  if (FullScreen) LeaveFullScreen();
}
