#pragma once
// The program's main window, the stand-in for the form: a top-level window with a caption,
// an optional menu bar and a client area of the game's picture size that shows what is
// copied into it. In full screen it is a borderless window over the whole monitor without
// the menu bar, the picture scaled to fit with its aspect kept (black bars beside it).
//
// The owner connects the form's events as the form resource connects its handlers; the
// window layer calls them on the main thread, never while one of the program's message
// boxes is open, and never after the window closed. The GTK window lives in
// platform/gtk_shell.h; tests use platform/testing/fake_form_window.h.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/draw_target.h"
#include "platform/keys.h"
#include "platform/menu_item.h"
#include "platform/mouse.h"
#include "platform/presenter.h"

namespace platform {

// What the close event leaves the window to do: None keeps it open.
enum class CloseAction { None, Hide, Free, Minimize };

// Arguments are the form's: client coordinates in picture pixels (the menu bar and any
// letterbox removed, a scaled picture scaled back), the button of a press, the shift keys
// and buttons held (a press includes its button, a release no longer does), virtual-key
// codes (platform/keys.h). The wheel fires OnMouseWheel first (delta 120 a step away from
// the user, -120 towards), then OnMouseWheelUp or OnMouseWheelDown unless it was handled.
struct FormEvents {
  std::function<void()> OnShow;
  // The window shows its picture again from nothing (shown, uncovered): the owner copies
  // the whole picture into the canvas.
  std::function<void()> OnPaint;
  std::function<void(bool& can_close)> OnCloseQuery;
  std::function<void(CloseAction& action)> OnClose;
  // The window lost the activation.
  std::function<void()> OnDeactivate;
  std::function<void(MouseButton button, ShiftState shift, int32_t x, int32_t y)> OnMouseDown;
  std::function<void(MouseButton button, ShiftState shift, int32_t x, int32_t y)> OnMouseUp;
  std::function<void(ShiftState shift, int32_t x, int32_t y)> OnMouseMove;
  std::function<void(ShiftState shift, int32_t delta, int32_t x, int32_t y, bool& handled)> OnMouseWheel;
  std::function<void(ShiftState shift, int32_t x, int32_t y, bool& handled)> OnMouseWheelDown;
  std::function<void(ShiftState shift, int32_t x, int32_t y, bool& handled)> OnMouseWheelUp;
  std::function<void(uint16_t& key, ShiftState shift)> OnKeyDown;
  std::function<void(uint16_t& key, ShiftState shift)> OnKeyUp;
  std::function<void()> OnDblClick;
  // A resize request: resize = false refuses it.
  std::function<void(int32_t& width, int32_t& height, bool& resize)> OnCanResize;
};

class FormWindow {
 public:
  virtual ~FormWindow() = default;

  FormEvents Events;

  // The title bar's text (CP932).
  virtual void SetCaption(const std::string& caption) = 0;
  // The menu bar mirrors the model, which the caller keeps alive; null detaches it, and the
  // window no longer shows a menu bar.
  virtual void SetMenu(MenuItem* menu) = 0;
  // Makes the window (hidden) if it does not exist yet.
  virtual void HandleNeeded() = 0;
  // An opaque handle of the window for libraries that take one.
  virtual void* Handle() = 0;
  // The client area's size in picture pixels; the window keeps it against user resizes.
  virtual void SetClientSize(int32_t width, int32_t height) = 0;
  // Shows the window; OnShow fires first.
  virtual void Show() = 0;
  virtual bool Visible() const = 0;
  // Full screen over the monitor the window is on, or back to the framed window (which
  // keeps no menu bar once it was detached).
  virtual void SetFullScreen(bool on) = 0;
  virtual bool IsFullScreen() const = 0;
  // The outer rectangle in screen coordinates, border and caption included.
  virtual Rect BoundsRect() = 0;
  virtual void SetPosition(int32_t left, int32_t top) = 0;
  // The client area as a drawing target: a copy lands in the window's backing store, and
  // the copied rectangle is shown at the next paint.
  virtual DrawTarget& Canvas() = 0;
  // The client area for presentation objects (the movie's window target).
  virtual PresentWindow& Presentation() = 0;
  // Paints what is queued now, before a pause that holds the loop.
  virtual void Flush() = 0;

  // As the form's Close: the close query, then the close event; unless either refuses, the
  // window is closed and the application's loop ends once the running handler returns.
  // The owner destroys the engine after the loop, never inside a handler.
  void Close();
  bool Closed() const { return closed_; }

  // The held Ctrl key's repeat (below), when it is not the usual 500 ms and about 30 a
  // second: the window system's own delay and interval.
  static constexpr uint32_t kDefaultRepeatDelayMs = 500, kDefaultRepeatIntervalMs = 33;
  void SetKeyRepeatRate(uint32_t delay_ms, uint32_t interval_ms);
  uint32_t KeyRepeatDelay() const { return repeat_delay_ms_; }
  uint32_t KeyRepeatInterval() const { return repeat_interval_ms_; }

 protected:
  // The close went through: stop delivering events and end the loop.
  virtual void AfterClose() = 0;

  // The window system's keys, in the form's values, on to OnKeyDown and OnKeyUp. The
  // game relies on the key-down of a held Ctrl repeating, as it does for the last key
  // pressed on the original system; X11 repeats no modifier. So the key-down of Ctrl
  // repeats here while it is held, after the delay and then at the interval, until it is
  // released, another key goes down, or StopKeyRepeat.
  void KeyPressed(uint16_t key, ShiftState shift);
  void KeyReleased(uint16_t key, ShiftState shift);
  // One step of the wheel: OnMouseWheel, then unless it handled the step OnMouseWheelUp
  // (delta > 0) or OnMouseWheelDown.
  void WheelStep(int32_t delta, ShiftState shift, int32_t x, int32_t y);
  // The keyboard went elsewhere (focus lost, a message box): a release will not come.
  void StopKeyRepeat();
  bool KeyRepeating() const { return repeating_; }
  // The one-shot timer that the repeat runs on; when it fires, the window calls
  // KeyRepeatElapsed.
  virtual void StartRepeatTimer(uint32_t ms) = 0;
  virtual void StopRepeatTimer() = 0;
  void KeyRepeatElapsed();

 private:
  bool closing_ = false;
  bool closed_ = false;
  bool repeating_ = false;
  ShiftState repeat_shift_ = 0;
  uint32_t repeat_delay_ms_ = kDefaultRepeatDelayMs;
  uint32_t repeat_interval_ms_ = kDefaultRepeatIntervalMs;
};

}  // namespace platform
