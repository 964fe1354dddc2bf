/*
 * Serves time from an installed clock, or from the monotonic system clock without one.
 */
#include "platform/clock.h"

#include <ctime>

namespace platform {

uint32_t SystemClock::NowMs() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  // The cast wraps past 4294967295 ms: 4294968 s gives 704.
  return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

void SystemClock::SleepMs(uint32_t ms) {
  struct timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
  // After a signal, ts holds the time still to sleep.
  while (::nanosleep(&ts, &ts) != 0) {
  }
}

namespace {
SystemClock system_clock;
Clock* current = nullptr;
}  // namespace

Clock& clock() { return current ? *current : system_clock; }
void set_clock(Clock* c) { current = c; }

}  // namespace platform
