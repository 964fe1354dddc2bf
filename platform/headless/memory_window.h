#pragma once
// A window without a screen, for presenting without a display.
#include <cstdint>

#include "platform/presenter.h"

namespace platform {

// A window without a screen: a client area at a chosen place that keeps what it would show.
class MemoryWindow : public PresentWindow {
 public:
  MemoryWindow(int32_t width = 800, int32_t height = 600, int32_t origin_x = 0, int32_t origin_y = 0)
      : width_(width), height_(height), x_(origin_x), y_(origin_y) {}

  void ClientOrigin(int32_t& x, int32_t& y) override {
    x = x_;
    y = y_;
  }
  void ClientSize(int32_t& w, int32_t& h) override {
    w = width_;
    h = height_;
  }
  // A caption and border around the client area, as a decorated window has.
  Rect WindowRect() override { return {x_ - 4, y_ - 24, x_ + width_ + 4, y_ + height_ + 4}; }
  void SetPrimaryTarget(PresentSurface* target) override { target_ = target; }
  void Invalidate() override { ++invalidations; }

  PresentSurface* PrimaryTarget() const { return target_; }
  int invalidations = 0;

 private:
  int32_t width_, height_, x_, y_;
  PresentSurface* target_ = nullptr;
};

}  // namespace platform
