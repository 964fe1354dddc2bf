#pragma once
// A clock without real time, for running the engine headless (the frame dump, tests).
#include <cstdint>

#include "platform/clock.h"

namespace platform {

// Time moves only when told to; sleeping advances it.
class ManualClock : public Clock {
 public:
  explicit ManualClock(uint32_t start = 0) : now_(start) {}
  uint32_t NowMs() override { return now_; }
  void SleepMs(uint32_t ms) override { now_ += ms; }
  void Set(uint32_t ms) { now_ = ms; }
  void Advance(uint32_t ms) { now_ += ms; }

 private:
  uint32_t now_;
};

}  // namespace platform
