/*
 * Appends timing lines to a log opened at first use and kept open, and prints one start-up stamp.
 */
#include "platform/frame_log.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
FILE* open_log() {
  const char* path = std::getenv("GKESO_FRAME_LOG");
  if (!path || !*path) return nullptr;
  FILE* f = std::fopen(path, "a");
  // Line buffering hands over each finished line, so a crash does not lose it.
  if (f) std::setvbuf(f, nullptr, _IOLBF, 0);
  return f;
}
FILE* log_file() {
  // A failed open stays null and is not retried.
  static FILE* f = open_log();
  return f;
}
}  // namespace

bool frame_log_on() { return log_file() != nullptr; }

uint64_t monotonic_us() {
  timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  // 2 s and 3500 ns give 2000003.
  return uint64_t(t.tv_sec) * 1000000u + uint64_t(t.tv_nsec) / 1000u;
}

void frame_log(const char* what, uint64_t us, int64_t a, int64_t b) {
  if (FILE* f = log_file()) std::fprintf(f, "%s %llu %lld %lld\n", what, static_cast<unsigned long long>(us), static_cast<long long>(a), static_cast<long long>(b));
}

void first_frame_stamp() {
  static bool done = false;
  if (done) return;
  // Set even without the variable, so the environment is read once.
  done = true;
  const char* on = std::getenv("GKESO_FIRST_FRAME_STAMP");
  if (on && *on) std::fprintf(stderr, "first-frame %llu\n", static_cast<unsigned long long>(monotonic_us()));
}

}  // namespace platform
