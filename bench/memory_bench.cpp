// Peak memory of the game beside a bare GTK window (bare_window.cpp, a program that links
// GTK alone), each started on a private X server of its own, in one run:
//
// The peak resident set (VmHWM) of the sample game played from its start to the end
// question, with the opening movie, in auto mode with a click at the choice, beside that of
// the bare window after its first draw (goal: the game at most 60 MB more).
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/bare_window_run.h"
#include "bench/bench_report.h"
#include "bench/proc_status.h"
#include "tests/support/window/sample_window.h"

namespace {

using window_test::Process;

constexpr int kBareStarts = 3;

double mb(long long kb) { return double(kb) / 1024.0; }

// The game's peak in kilobytes at its end question, and at its title after the movie;
// false on a failure.
bool game_peak(long long& at_end, long long& at_title) {
  window_test::SampleWindow s;
  if (!s.Ok()) {
    std::fprintf(stderr, "memory_bench: the game did not start: %s\n", s.Error().c_str());
    return false;
  }
  const pid_t pid = s.Run().Game().Pid();
  if (!s.TitleShown(s.Wait([&](const window_test::Screenshot& shot) { return s.TitleShown(shot); }))) {
    std::fprintf(stderr, "memory_bench: no title: %s\n", s.Error().c_str());
    return false;
  }
  at_title = bench::StatusKb(pid, "VmHWM");
  XWindowId question = s.PlayInAutoMode(true);
  if (!question) {
    std::fprintf(stderr, "memory_bench: %s\n", s.Error().c_str());
    return false;
  }
  at_end = bench::StatusKb(pid, "VmHWM");
  s.Answer(question, true);
  s.Run().Game().Wait(window_test::kWaitMs);
  return at_end > 0 && at_title > 0;
}

// The bare window's peak in kilobytes a second after its first draw; -1 on a failure.
long long bare_peak() {
  window_test::XServer server(1280, 800);
  if (!server.Ok()) return -1;
  Process bare(BARE_WINDOW_PROGRAM, {}, bench::BareWindowEnv(server));
  if (bench::WaitForFirstFrameStamp(bare) < 0) return -1;
  window_test::SleepMs(1000);
  return bench::StatusKb(bare.Pid(), "VmHWM");
}

}  // namespace

int main() {
  long long game = 0, title = 0;
  if (!game_peak(game, title)) return 1;
  std::vector<long long> bare;
  for (int i = 0; i < kBareStarts; ++i) {
    long long b = bare_peak();
    if (b < 0) {
      std::fprintf(stderr, "memory_bench: the bare window did not draw\n");
      return 1;
    }
    bare.push_back(b);
  }
  std::sort(bare.begin(), bare.end());
  const long long b = bare[bare.size() / 2];
  bench::PrintFigure("peak RSS, the game at the title after the movie (MB)", mb(title), "MB");
  bench::PrintFigure("peak RSS, the game played to the end question (MB)", mb(game), "MB");
  bench::PrintFigure("peak RSS, a bare GTK window, median (MB)", mb(b), "MB");
  return bench::PrintGoal("peak RSS, the game minus the bare window", mb(game - b), "MB", true, 60.0) ? 0 : 1;
}
