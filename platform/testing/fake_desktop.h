#pragma once
// A desktop for tests: a monitor of a chosen size and origin, a mode test with a scripted
// answer, and the pointer shapes set, in order.
#include <cstdint>
#include <vector>

#include "platform/desktop.h"

namespace platform {

class FakeDesktop : public Desktop {
 public:
  FakeDesktop(int32_t width = 1920, int32_t height = 1080) : width(width), height(height) {}

  bool TestMode(int32_t w, int32_t h) override {
    tested.push_back({w, h});
    return mode_ok;
  }
  void SetCursor(PointerShape shape) override { cursors.push_back(shape); }
  void MonitorOrigin(int32_t& l, int32_t& t) override {
    l = left;
    t = top;
  }

  int32_t width, height;
  int32_t left = 0, top = 0;  // the monitor's origin
  bool mode_ok = true;
  struct Size {
    int32_t width, height;
    bool operator==(const Size&) const = default;
  };
  std::vector<Size> tested;
  std::vector<PointerShape> cursors;

 protected:
  void MonitorSize(int32_t& w, int32_t& h) override {
    w = width;
    h = height;
  }
};

}  // namespace platform
