#pragma once
// The desktop as the program sees it: the screen's size and place, the display mode and
// the pointer's shape. No display mode is ever changed: full screen is a window over the
// monitor (platform/form_window.h). The mode is emulated instead, so that the program's
// rules about it hold: while a mode is set, the screen reads as that mode's size; once it
// is restored, the monitor's own size is read again.
// The GTK desktop lives in platform/gtk_shell.h; tests use platform/testing/fake_desktop.h.
#include <cstdint>

namespace platform {

// The pointer's shapes: the platform's default and arrow, the busy shape, and the game's
// own pointer (for which no picture is registered, so it shows the default pointer).
enum class PointerShape { Default, Arrow, HourGlass, Game };

class Desktop {
 public:
  virtual ~Desktop() = default;

  // The size of the monitor the window is on (the primary one before the window is shown);
  // the mode's size while a mode is set.
  void ScreenSize(int32_t& width, int32_t& height);
  // The top-left corner of that monitor in the desktop's coordinates, which a window's
  // position is given in: monitors beside the first lie away from (0, 0).
  virtual void MonitorOrigin(int32_t& left, int32_t& top) = 0;
  // Whether a full-screen mode of that size can be shown.
  virtual bool TestMode(int32_t width, int32_t height) = 0;
  void ChangeMode(int32_t width, int32_t height);
  // Back to the desktop's own mode.
  void RestoreMode() { mode_set_ = false; }
  bool ModeSet() const { return mode_set_; }
  virtual void SetCursor(PointerShape shape) = 0;

 protected:
  // The monitor's size in pixels.
  virtual void MonitorSize(int32_t& width, int32_t& height) = 0;

 private:
  bool mode_set_ = false;
  int32_t mode_width_ = 0, mode_height_ = 0;
};

}  // namespace platform
