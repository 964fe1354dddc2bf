#pragma once
// A main window for tests: it keeps what it was told (caption, menu, sizes, full screen,
// position), draws into memory, and ends a fake application's loop when it closes.
#include <cstdint>
#include <string>

#include "platform/form_window.h"
#include "platform/headless/memory_draw_target.h"
#include "platform/headless/memory_window.h"
#include "platform/testing/fake_application.h"

namespace platform {

class FakeFormWindow : public FormWindow {
 public:
  explicit FakeFormWindow(FakeApplication* app = nullptr) : canvas(800, 600), app_(app) {}

  void SetCaption(const std::string& c) override { caption = c; }
  void SetMenu(MenuItem* m) override {
    menu = m;
    ++menu_changes;
  }
  void HandleNeeded() override { handle_made = true; }
  void* Handle() override { return this; }
  void SetClientSize(int32_t w, int32_t h) override {
    client_width = w;
    client_height = h;
  }
  void Show() override {
    if (Events.OnShow) Events.OnShow();
    shown = true;
  }
  bool Visible() const override { return shown && !Closed(); }
  void SetFullScreen(bool on) override {
    if (on != fullscreen) ++fullscreen_changes;
    fullscreen = on;
  }
  bool IsFullScreen() const override { return fullscreen; }
  Rect BoundsRect() override { return {left, top, left + client_width + 8, top + client_height + 30}; }
  void SetPosition(int32_t l, int32_t t) override {
    left = l;
    top = t;
  }
  DrawTarget& Canvas() override { return canvas; }
  PresentWindow& Presentation() override { return presentation; }
  void Flush() override { ++flushes; }

  // The window system's own events.
  void Paint() {
    if (Events.OnPaint) Events.OnPaint();
  }
  // Keys as the GTK window passes them on, with the held Ctrl key's repeat.
  void PressKey(uint16_t key, ShiftState shift = 0) { KeyPressed(key, shift); }
  void ReleaseKey(uint16_t key, ShiftState shift = 0) { KeyReleased(key, shift); }
  void TurnWheel(int32_t delta, ShiftState shift = 0, int32_t x = 0, int32_t y = 0) { WheelStep(delta, shift, x, y); }
  // The keyboard focus went to another program: the repeat stops, the form deactivates.
  void LoseFocus() {
    StopKeyRepeat();
    if (Events.OnDeactivate) Events.OnDeactivate();
  }
  // The repeat timer's wait passed; false when it was not armed.
  bool ElapseRepeatTimer() {
    if (repeat_timer_ms == 0) return false;
    repeat_timer_ms = 0;
    KeyRepeatElapsed();
    return true;
  }
  bool Repeating() const { return KeyRepeating(); }

  std::string caption;
  MenuItem* menu = nullptr;
  int menu_changes = 0;
  bool handle_made = false;
  int32_t client_width = 0, client_height = 0;
  bool shown = false;
  bool fullscreen = false;
  int fullscreen_changes = 0;
  int32_t left = 100, top = 100;
  int flushes = 0;
  int after_close = 0;
  uint32_t repeat_timer_ms = 0;  // the armed repeat timer's wait; 0 when none
  MemoryDrawTarget canvas;
  MemoryWindow presentation;

 protected:
  void AfterClose() override {
    ++after_close;
    if (app_) app_->Terminate();
  }
  void StartRepeatTimer(uint32_t ms) override { repeat_timer_ms = ms; }
  void StopRepeatTimer() override { repeat_timer_ms = 0; }

 private:
  FakeApplication* app_;
};

}  // namespace platform
