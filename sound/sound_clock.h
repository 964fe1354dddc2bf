#pragma once
// Time and waiting for the sound library's threads. The stream and fade threads block only
// in EventGroup::Wait, the stand-in for auto-reset events and WaitForMultipleObjects. The
// system clock waits in real time; tests use a manual one (sound/testing/manual_sound_clock.h).
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sonaru {

class EventGroup;

class SoundClock {
 public:
  virtual ~SoundClock() = default;

  // The caller's thread pauses (the music operations' step between two tracks).
  virtual void Sleep(uint32_t ms) = 0;

  // Starts one of the library's threads; the clock knows it runs until it returns. Throws
  // std::system_error when no thread can be started.
  std::thread StartThread(std::function<void()> body);

 protected:
  friend class EventGroup;
  virtual void ThreadStarting() {}
  virtual void ThreadEnding() {}
  // Blocks the waiter of `group` until it is woken, or until timeout_ms passes (-1: no
  // limit). Called with `lk` holding mutex_.
  virtual void Block(std::unique_lock<std::mutex>& lk, EventGroup& group, int timeout_ms) = 0;
  // A blocked waiter has just been woken by a signal (called with mutex_ held).
  virtual void Woken() {}

  // Guards the state of every EventGroup on this clock.
  std::mutex mutex_;
};

class SystemSoundClock : public SoundClock {
 public:
  void Sleep(uint32_t ms) override;

 protected:
  void Block(std::unique_lock<std::mutex>& lk, EventGroup& group, int timeout_ms) override;
};

// The process's system clock.
SoundClock& system_sound_clock();

// A set of up to 32 auto-reset events with one waiter.
class EventGroup {
 public:
  explicit EventGroup(SoundClock& clock) : clock_(clock) {}
  EventGroup(const EventGroup&) = delete;
  EventGroup& operator=(const EventGroup&) = delete;

  void Signal(int slot);
  // Waits for any of slots 0..count-1 and returns the lowest signalled one, which is reset;
  // -1 when timeout_ms (not -1) passed first.
  int Wait(int count, int timeout_ms = -1);
  // Forgets signals that nobody waited for.
  void Reset();

 private:
  friend class SystemSoundClock;
  friend class ManualSoundClock;
  int TakeLocked(unsigned mask);

  SoundClock& clock_;
  std::condition_variable cv_;
  unsigned pending_ = 0;
  unsigned wait_mask_ = 0;  // non-zero while the waiter is blocked
  bool woken_ = false;
};

}  // namespace sonaru
