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
  MemoryDrawTarget canvas;
  MemoryWindow presentation;

 protected:
  void AfterClose() override {
    ++after_close;
    if (app_) app_->Terminate();
  }

 private:
  FakeApplication* app_;
};

}  // namespace platform
