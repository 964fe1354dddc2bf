#pragma once
// The benchmarks' anchor, the bare GTK window (bare_window.cpp): the environment it runs in
// on a private X server, as the game's runs get it, and the stamp of its first draw.
#include <cstdlib>
#include <map>
#include <string>

#include "tests/support/window/x_session.h"

namespace bench {

inline std::map<std::string, std::string> BareWindowEnv(const window_test::XServer& server) {
  return {{"DISPLAY", server.Name()}, {"NO_AT_BRIDGE", "1"}, {"GDK_BACKEND", "x11"}, {"WAYLAND_DISPLAY", ""}};
}

// The time on the monotonic clock, in microseconds, of the "first-frame" stamp that the
// game (with GKESO_FIRST_FRAME_STAMP=1) and the bare window write on stderr; -1 when none
// came before the process ended or the wait ran out.
inline long long WaitForFirstFrameStamp(window_test::Process& p) {
  for (int waited = 0; waited < window_test::kWaitMs; waited += 5) {
    const std::string err = p.Stderr();
    const size_t at = err.find("first-frame ");
    if (at != std::string::npos && err.find('\n', at) != std::string::npos) return std::atoll(err.c_str() + at + 12);
    if (!p.Running()) return -1;
    window_test::SleepMs(5);
  }
  return -1;
}

}  // namespace bench
