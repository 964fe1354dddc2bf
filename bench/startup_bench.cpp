// Start-up of the game beside a bare GTK window (bare_window.cpp, a program that
// links GTK alone), each started on a private X server of its own, in one run:
//
// Exec to the first presented frame: from just before the exec to the stamp that the
// program writes on stderr at its first presented frame, the opening movie's first picture
// (GKESO_FIRST_FRAME_STAMP=1; the bare window writes it at its first draw), the median of
// several starts of each, taken in turns (goal: the game at most 2x the bare window).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bare_window_run.h"
#include "bench/bench_report.h"
#include "platform/frame_log.h"
#include "tests/support/window/x_session.h"

namespace {

using window_test::GameRun;
using window_test::Process;

constexpr int kStarts = 7;

// Milliseconds from the exec to the first frame; -1 on a failure.
double game_start() {
  GameRun run;
  if (!run.Server().Ok() || !run.CopySample()) return -1;
  run.Env()["GKESO_FIRST_FRAME_STAMP"] = "1";
  long long before = static_cast<long long>(platform::monotonic_us());
  long long stamp = bench::WaitForFirstFrameStamp(run.Start());
  if (stamp < 0) std::fprintf(stderr, "startup_bench: no first frame: %s\n", run.Game().Stderr().c_str());
  return stamp < 0 ? -1 : double(stamp - before) / 1000.0;
}

double bare_start(bool gl_probe) {
  window_test::XServer server(1280, 800);
  if (!server.Ok()) return -1;
  std::map<std::string, std::string> env = bench::BareWindowEnv(server);
  if (!gl_probe) env["GDK_GL"] = "disable";
  long long before = static_cast<long long>(platform::monotonic_us());
  Process bare(BARE_WINDOW_PROGRAM, {}, env);
  long long stamp = bench::WaitForFirstFrameStamp(bare);
  return stamp < 0 ? -1 : double(stamp - before) / 1000.0;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  bool met = true;

  std::vector<double> game, bare, bare_no_gl;
  for (int i = 0; i < kStarts; ++i) {
    double g = game_start(), b = bare_start(true), n = bare_start(false);
    if (g < 0 || b < 0 || n < 0) {
      std::fprintf(stderr, "startup_bench: a start failed\n");
      return 1;
    }
    game.push_back(g);
    bare.push_back(b);
    bare_no_gl.push_back(n);
  }
  double g = median(game), b = median(bare);
  bench::PrintFigure("exec to the first presented frame, the game, median (ms)", g, "ms");
  bench::PrintFigure("exec to the first draw, a bare GTK window, median (ms)", b, "ms");
  // The game turns GDK's probe for OpenGL visuals off; the same window without it.
  bench::PrintFigure("the same, the bare window with GDK_GL=disable (ms)", median(bare_no_gl), "ms");
  met &= bench::PrintGoal("first frame, the game / the bare window", g / b, "x", true, 2.0);

  return met ? 0 : 1;
}
