#pragma once
// The multimedia timer: a wrapping u32 millisecond count, and sleeping. Tests and the frame
// dump install a ManualClock (platform/headless/manual_clock.h) and step it frame by frame.
#include <cstdint>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint32_t NowMs() = 0;
  virtual void SleepMs(uint32_t ms) = 0;
};

class SystemClock : public Clock {
 public:
  uint32_t NowMs() override;
  void SleepMs(uint32_t ms) override;
};

Clock& clock();
// nullptr restores the system clock; the caller keeps ownership.
void set_clock(Clock* c);

// timeGetTime and Sleep of the installed clock.
inline uint32_t time_get_time() { return clock().NowMs(); }
inline void sleep_ms(uint32_t ms) { clock().SleepMs(ms); }

// True once now has reached deadline, correct across the 2^31 and 2^32 boundaries of the
// wrapping timer.
inline bool time_reached(uint32_t now, uint32_t deadline) { return int32_t(now - deadline) >= 0; }

class ScopedClock {
 public:
  explicit ScopedClock(Clock* c) { set_clock(c); }
  ~ScopedClock() { set_clock(nullptr); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace platform
