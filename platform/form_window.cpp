#include "platform/form_window.h"

namespace platform {

void FormWindow::Close() {
  // A second close while the first one asks its question is the same request.
  if (closing_ || closed_) return;
  closing_ = true;
  bool can_close = true;
  if (auto query = Events.OnCloseQuery) query(can_close);
  CloseAction action = CloseAction::Hide;
  if (can_close) {
    if (auto close = Events.OnClose) close(action);
  }
  closing_ = false;
  if (!can_close || action == CloseAction::None) return;
  closed_ = true;
  AfterClose();
}

}  // namespace platform

namespace platform {

void FormWindow::SetKeyRepeatRate(uint32_t delay_ms, uint32_t interval_ms) {
  repeat_delay_ms_ = delay_ms > 0 ? delay_ms : kDefaultRepeatDelayMs;
  repeat_interval_ms_ = interval_ms > 0 ? interval_ms : kDefaultRepeatIntervalMs;
}

void FormWindow::KeyPressed(uint16_t key, ShiftState shift) {
  if (key == kKeyControl) {
    // A repeat that the window system sends itself restarts the interval, so that the
    // two never add up.
    StopRepeatTimer();
    StartRepeatTimer(repeating_ ? repeat_interval_ms_ : repeat_delay_ms_);
    repeating_ = true;
    repeat_shift_ = shift;
  } else {
    // Only the last key pressed repeats.
    StopKeyRepeat();
  }
  if (auto down = Events.OnKeyDown) down(key, shift);
}

void FormWindow::KeyReleased(uint16_t key, ShiftState shift) {
  if (key == kKeyControl) StopKeyRepeat();
  if (auto up = Events.OnKeyUp) up(key, shift);
}

void FormWindow::WheelStep(int32_t delta, ShiftState shift, int32_t x, int32_t y) {
  bool handled = false;
  if (auto wheel = Events.OnMouseWheel) wheel(shift, delta, x, y, handled);
  if (handled) return;
  if (auto step = delta > 0 ? Events.OnMouseWheelUp : Events.OnMouseWheelDown) step(shift, x, y, handled);
}

void FormWindow::StopKeyRepeat() {
  if (!repeating_) return;
  repeating_ = false;
  StopRepeatTimer();
}

void FormWindow::KeyRepeatElapsed() {
  if (!repeating_) return;
  // Armed before the handler runs, which may stop the repeat (a message box it opens).
  StartRepeatTimer(repeat_interval_ms_);
  uint16_t key = kKeyControl;
  if (auto down = Events.OnKeyDown) down(key, repeat_shift_);
}

}  // namespace platform
