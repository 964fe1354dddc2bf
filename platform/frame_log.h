#pragma once
// Timing lines for the benchmarks: when the environment variable GKESO_FRAME_LOG names a
// file, each call appends one line "<what> <microseconds> <a> <b>" to it; otherwise a call
// costs one test of a flag.
#include <cstdint>

namespace platform {

bool frame_log_on();
// A monotonic clock in microseconds.
uint64_t monotonic_us();
void frame_log(const char* what, uint64_t us, int64_t a = 0, int64_t b = 0);
// The first call writes "first-frame <microseconds of monotonic_us>" on stderr when the
// environment variable GKESO_FIRST_FRAME_STAMP is set (not empty): the start-up benchmark
// takes it as the moment the first picture of the game reached the window. Later calls and
// calls without the variable do nothing.
void first_frame_stamp();

}  // namespace platform
