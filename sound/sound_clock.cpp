/*
 * Runs the library's threads on a clock and lets one thread per group wait for event bits. Signal
 * sets a bit under the clock's mutex and wakes the waiter if its mask covers that bit. Wait takes
 * a bit already pending, or else blocks in the clock and looks again.
 */
#include "sound/sound_clock.h"

#include <algorithm>

namespace sonaru {

std::thread SoundClock::StartThread(std::function<void()> body) {
  {
    std::lock_guard<std::mutex> lk(mutex_);
    // Announced before the thread exists, so the catch block must take it back when std::thread
    // throws.
    ThreadStarting();
  }
  try {
    return std::thread([this, body = std::move(body)] {
      body();
      std::lock_guard<std::mutex> lk(mutex_);
      ThreadEnding();
    });
  } catch (...) {
    std::lock_guard<std::mutex> lk(mutex_);
    ThreadEnding();
    throw;
  }
}

void SystemSoundClock::Sleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void SystemSoundClock::Block(std::unique_lock<std::mutex>& lk, EventGroup& group, int timeout_ms) {
  if (timeout_ms < 0)
    group.cv_.wait(lk, [&] { return group.woken_; });
  else
    group.cv_.wait_for(lk, std::chrono::milliseconds(timeout_ms), [&] { return group.woken_; });
}

SoundClock& system_sound_clock() {
  static SystemSoundClock clock;
  return clock;
}

int EventGroup::TakeLocked(unsigned mask) {
  unsigned ready = pending_ & mask;
  if (!ready) return -1;
  // The lowest bit wins: pending 0b0110 gives slot 1, and slot 2 stays pending for the next call.
  int slot = __builtin_ctz(ready);
  pending_ &= ~(1u << slot);
  return slot;
}

void EventGroup::Signal(int slot) {
  std::lock_guard<std::mutex> lk(clock_.mutex_);
  pending_ |= 1u << slot;
  // Further signals before the waiter runs add their bits without a second Woken.
  if ((pending_ & wait_mask_) && !woken_) {
    woken_ = true;
    clock_.Woken();
    cv_.notify_one();
  }
}

void EventGroup::Reset() {
  std::lock_guard<std::mutex> lk(clock_.mutex_);
  pending_ = 0;
}

int EventGroup::Wait(int count, int timeout_ms) {
  const unsigned mask = count >= 32 ? ~0u : (1u << count) - 1;
  std::unique_lock<std::mutex> lk(clock_.mutex_);
  int slot = TakeLocked(mask);
  if (slot >= 0) return slot;
  wait_mask_ = mask;
  woken_ = false;
  clock_.Block(lk, *this, timeout_ms);
  wait_mask_ = 0;
  woken_ = false;
  return TakeLocked(mask);
}

}  // namespace sonaru
