// The whole game under a private X server, on copies of the sample game, in one run:
//
// Waiting at a click: the CPU the game takes over 10 s of a click wait with no music, as a
// share of one core (goal: at most 1%), beside a bare GTK window that sleeps in its main loop
// (bare_window.cpp).
//
// Frame work: the time from a frame's start to the start of its wait, logged by the game
// for every frame (GKESO_FRAME_LOG), over a page being typed and a page with a transition:
// the slowest frame (goal: at most 4 ms) and the 99th percentile.
//
// One presented frame in full screen, the 800 x 600 picture scaled to the screen: the
// window's paint during the transition's frames, which change the whole picture, at
// 1920 x 1080 (goal: at most 4 ms, median) and 3840 x 2160.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>
#include <string>
#include <vector>

#include "bench/bare_window_run.h"
#include "bench/bench_report.h"
#include "tests/support/window/x_session.h"

namespace {

using window_test::GameRun;

// Scenario sources are UTF-8, while plain literals are CP932 here.
std::string utf8(std::u8string_view s) { return std::string(reinterpret_cast<const char*>(s.data()), s.size()); }
using window_test::Process;

// CPU seconds (user and system) that a process used so far.
double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string f;
  unsigned long long utime = 0, stime = 0;
  // Fields from the state on: utime and stime are the 12th and 13th.
  for (int i = 1; i <= 13 && fields >> f; ++i) {
    if (i == 12) utime = std::stoull(f);
    if (i == 13) stime = std::stoull(f);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

double cpu_share(pid_t pid, int ms) {
  double before = cpu_seconds(pid);
  window_test::SleepMs(ms);
  return 100.0 * (cpu_seconds(pid) - before) / (ms / 1000.0);
}

struct Log {
  std::vector<double> frame_typing, frame_transition, paint;  // milliseconds
};

// "frame <us> <wait state> <mode>" and "paint <us> <width> <height>" lines.
Log read_log(const std::string& path, int width, int height) {
  Log log;
  std::ifstream in(path);
  std::string what;
  long long us, a, b;
  while (in >> what >> us >> a >> b) {
    double ms = double(us) / 1000.0;
    if (what == "frame" && b == 6 && a == 2) log.frame_typing.push_back(ms);
    if (what == "frame" && b == 6 && a == 3) log.frame_transition.push_back(ms);
    if (what == "paint" && a == width && b == height) log.paint.push_back(ms);
  }
  return log;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
  return v[i];
}

// A copy of the sample whose start file is replaced, run for ms with the frame log on.
Log logged_run(int width, int height, bool full_screen, const std::string& start, int ms) {
  GameRun run(width, height);
  if (!run.Server().Ok() || !run.CopySample() || !window_test::ReplaceStartFile(run.DataDir(), start) ||
      (full_screen && !window_test::WriteFullScreenSettings(run.DataDir()))) {
    std::fprintf(stderr, "shell_bench: cannot set up the %dx%d run\n", width, height);
    return {};
  }
  std::string path = run.DataDir() + "/frames.log";
  run.Env()["GKESO_FRAME_LOG"] = path;
  run.Start();
  if (!run.MainWindow()) {
    std::fprintf(stderr, "shell_bench: no window: %s\n", run.Game().Stderr().c_str());
    return {};
  }
  window_test::SleepMs(ms);
  return read_log(path, width, height);
}

}  // namespace

int main() {
  bool met = true;

  // Waiting at a click, beside the bare window on another server of the same size.
  {
    GameRun run;
    if (!run.Server().Ok() || !run.CopySample() ||
        !window_test::ReplaceStartFile(run.DataDir(), utf8(u8"  window \"イベント\"\n  msg 1\n  text \"クリックを待っています/c\"\n  page\n"))) {
      std::fprintf(stderr, "shell_bench: cannot set up the waiting run\n");
      return 1;
    }
    run.Start();
    if (!run.MainWindow()) {
      std::fprintf(stderr, "shell_bench: no window: %s\n", run.Game().Stderr().c_str());
      return 1;
    }
    window_test::SleepMs(5000);  // the opening movie and the line typed
    double game = cpu_share(run.Game().Pid(), 10000);
    window_test::XServer bare_server(1280, 800);
    Process bare(BARE_WINDOW_PROGRAM, {}, bench::BareWindowEnv(bare_server));
    window_test::FindWindow(bare_server.X(), "bare window");
    window_test::SleepMs(1000);
    double idle = cpu_share(bare.Pid(), 10000);
    met &= bench::PrintGoal("CPU of the game waiting at a click, % of one core", game, "%", true, 1.0);
    bench::PrintFigure("CPU of a bare GTK window in its main loop, % of one core", idle, "%");
  }

  // Frame work of the first scene: its transition, then its first page typed.
  {
    Log log = logged_run(1280, 800, false, "  goto \"@S_town\"\n", 6000);
    met &= bench::PrintGoal("frame work while typing, slowest (ms)", percentile(log.frame_typing, 1.0), "ms", true, 4.0);
    bench::PrintFigure("frame work while typing, 99th percentile (ms)", percentile(log.frame_typing, 0.99), "ms");
    met &= bench::PrintGoal("frame work in a transition, slowest (ms)", percentile(log.frame_transition, 1.0), "ms", true, 4.0);
    bench::PrintFigure("frame work in a transition, 99th percentile (ms)", percentile(log.frame_transition, 0.99), "ms");
    bench::PrintFigure("frames logged while typing", double(log.frame_typing.size()), "");
    bench::PrintFigure("frames logged in the transition", double(log.frame_transition.size()), "");
  }

  // One presented frame, scaled, in full screen.
  for (auto [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
    Log log = logged_run(w, h, true, "  goto \"@S_town\"\n", 6000);
    std::string size = std::to_string(w) + "x" + std::to_string(h);
    double median = percentile(log.paint, 0.5);
    if (w == 1920)
      met &= bench::PrintGoal("presented frame at " + size + ", median (ms)", median, "ms", true, 4.0);
    else
      bench::PrintFigure("presented frame at " + size + ", median (ms)", median, "ms");
    bench::PrintFigure("presented frame at " + size + ", 99th percentile (ms)", percentile(log.paint, 0.99), "ms");
    bench::PrintFigure("paints at " + size, double(log.paint.size()), "");
  }
  return met ? 0 : 1;
}
