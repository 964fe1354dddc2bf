/*
 * Emulates a display mode by remembering its size, which ScreenSize reports instead of the
 * monitor's until RestoreMode.
 */
#include "platform/desktop.h"

namespace platform {

void Desktop::ScreenSize(int32_t& width, int32_t& height) {
  if (mode_set_) {
    width = mode_width_;
    height = mode_height_;
    return;
  }
  MonitorSize(width, height);
}

void Desktop::ChangeMode(int32_t width, int32_t height) {
  mode_set_ = true;
  mode_width_ = width;
  mode_height_ = height;
}

}  // namespace platform
