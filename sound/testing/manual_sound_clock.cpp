/*
 * Keeps a time that moves only on request and tells when the threads using it have come to rest.
 * running_ counts threads started or woken and not yet blocked; SetNow raises it on behalf of a
 * thread it wakes, before that thread runs, so WaitIdle cannot return in between. Advance goes
 * from deadline to deadline, settling after each.
 */
#include "sound/testing/manual_sound_clock.h"

#include <algorithm>

namespace sonaru {

void ManualSoundClock::Sleep(uint32_t ms) {
  if (sleep_handler_)
    sleep_handler_(ms);
  else
    Advance(ms);
}

uint64_t ManualSoundClock::NowMs() {
  std::lock_guard<std::mutex> lk(mutex_);
  return now_;
}

void ManualSoundClock::SetNow(uint64_t ms) {
  std::lock_guard<std::mutex> lk(mutex_);
  now_ = ms;
  for (const Timer& t : timers_) {
    if (t.deadline <= now_ && !t.group->woken_) {
      t.group->woken_ = true;
      ++running_;
      t.group->cv_.notify_one();
    }
  }
}

void ManualSoundClock::Advance(uint32_t ms) {
  WaitIdle();
  while (ms > 0) {
    const uint32_t step = std::min(ms, std::max<uint32_t>(MsToNextDeadline(), 1));
    SetNow(NowMs() + step);
    WaitIdle();
    ms -= step;
  }
}

void ManualSoundClock::WaitIdle() {
  std::unique_lock<std::mutex> lk(mutex_);
  idle_.wait(lk, [&] { return running_ == 0; });
}

uint32_t ManualSoundClock::MsToNextDeadline() {
  std::lock_guard<std::mutex> lk(mutex_);
  uint64_t next = UINT64_MAX;
  // A woken thread's timer stays listed until that thread runs again in Block, so it must not
  // count as a coming deadline.
  for (const Timer& t : timers_)
    if (!t.group->woken_) next = std::min(next, t.deadline);
  if (next == UINT64_MAX) return UINT32_MAX;
  return next <= now_ ? 0 : uint32_t(std::min<uint64_t>(next - now_, UINT32_MAX));
}

void ManualSoundClock::ThreadStarting() { ++running_; }

void ManualSoundClock::ThreadEnding() {
  if (--running_ == 0) idle_.notify_all();
}

void ManualSoundClock::Block(std::unique_lock<std::mutex>& lk, EventGroup& group, int timeout_ms) {
  if (timeout_ms >= 0) timers_.push_back({&group, now_ + uint64_t(timeout_ms)});
  // The mutex is held from here until the wait below releases it, so WaitIdle cannot see the
  // lowered count too early.
  if (--running_ == 0) idle_.notify_all();
  // A wait that is already due wakes at once, as a real wait of 0 ms would.
  if (timeout_ms == 0) {
    group.woken_ = true;
    ++running_;
  }
  group.cv_.wait(lk, [&] { return group.woken_; });
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.group == &group; }),
                timers_.end());
}

}  // namespace sonaru
