#pragma once
// An application loop for tests: nothing runs by itself; a test raises the idle event and
// reads what the handler asked for.
#include <cstdint>
#include <vector>

#include "platform/application.h"

namespace platform {

class FakeApplication : public Application {
 public:
  void Run() override { ++runs; }
  void Terminate() override { terminated = true; }
  bool Terminated() const override { return terminated; }
  void WaitBeforeNextIdle(uint32_t ms) override { waits.push_back(ms); }

  // One idle event; true when the handler set done. The waits it asked for are appended to
  // waits.
  bool Idle() {
    bool done = true;
    if (OnIdle) {
      done = false;
      OnIdle(done);
    }
    return done;
  }
  void Activate() {
    if (OnActivate) OnActivate();
  }
  void Deactivate() {
    if (OnDeactivate) OnDeactivate();
  }

  bool terminated = false;
  int runs = 0;
  std::vector<uint32_t> waits;
};

}  // namespace platform
