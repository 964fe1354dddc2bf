#pragma once
// The manual clock moves only when told to, and counts the library's threads that are not
// blocked, so that a test can step time and then wait until every thread has settled: that
// makes threaded playback exact and repeatable.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "sound/sound_clock.h"

namespace sonaru {

class ManualSoundClock : public SoundClock {
 public:
  // Sleep runs this instead of moving the clock itself (a fake device moves its buffers too).
  void SetSleepHandler(std::function<void(uint32_t)> handler) { sleep_handler_ = std::move(handler); }
  void Sleep(uint32_t ms) override;

  uint64_t NowMs();
  // Moves the time to `ms` and wakes the waits that have timed out, without waiting for them.
  void SetNow(uint64_t ms);
  // Moves time forward from one timed wait's end to the next, letting the threads settle
  // at each.
  void Advance(uint32_t ms);
  // Returns once every thread of the library is blocked or has ended.
  void WaitIdle();
  // Milliseconds until the first timed wait runs out; UINT32_MAX when none waits.
  uint32_t MsToNextDeadline();

 protected:
  void ThreadStarting() override;
  void ThreadEnding() override;
  void Block(std::unique_lock<std::mutex>& lk, EventGroup& group, int timeout_ms) override;
  void Woken() override { ++running_; }

 private:
  struct Timer {
    EventGroup* group;
    uint64_t deadline;
  };
  std::function<void(uint32_t)> sleep_handler_;
  std::condition_variable idle_;
  uint64_t now_ = 0;
  int running_ = 0;
  std::vector<Timer> timers_;
};

}  // namespace sonaru
