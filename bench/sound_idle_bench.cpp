// The sound library's own cost while the game runs: process CPU time and wake-ups (context
// switches of all its threads) over 10 s on OpenAL Soft's null backend, after SN_Init with
// nothing playing, with one looping Ogg Vorbis track, and after that track has stopped.
// Goals: idle at most 0.2% of a core and 10 wake-ups a second; the looping track at most
// 1.5% of a core. Each case is one 10-second measurement (itself an average over its span),
// taken after a second for the library to settle.
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/chord_music.h"
#include "sound/sonaru.h"
#include "tools/formats/wsm_writer.h"

namespace {

constexpr int kSeconds = 20;
constexpr double kSpanSeconds = 10;

// A music container with one track: 20 s of stereo chords with a little noise, looped.
const std::string& music() {
  static const std::string path = [] {
    tools::WsmWriter w;
    const int sound = w.AddSound(bench::chord_music_ogg(kSeconds));
    w.AddTrack("loop", "loop", {{sound, 99}});
    std::string p = "/tmp/gkeso-sound-idle-bench-" + std::to_string(getpid()) + ".wsm";
    if (!w.Write(p)) std::abort();
    std::atexit([] { std::remove(music().c_str()); });
    return p;
  }();
  return path;
}

// <chrono> does not build with the CP932 execution character set: the C clock serves.
double now_seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void sleep_seconds(double s) {
  timespec ts{time_t(s), long((s - double(time_t(s))) * 1e9)};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

struct Usage {
  double cpu_seconds;
  long switches;
};

Usage usage() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  const double cpu = double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  return {cpu, u.ru_nvcsw + u.ru_nivcsw};
}

enum Case { kIdle, kLoopingTrack, kAfterStop };

void BM_Library(benchmark::State& state, Case c) {
  if (SN_Init(nullptr) != 0) {
    state.SkipWithError("SN_Init failed");
    return;
  }
  if (c != kIdle) {
    if (SN_LoadWSM(music().c_str()) != 0 || SN_PlayWSM(1) != 0) {
      SN_Close();
      state.SkipWithError("the music does not play");
      return;
    }
    if (c == kAfterStop) {
      sleep_seconds(1);
      SN_StopWSM();
    }
  }
  sleep_seconds(1);
  double cpu_share = 0, wakeups = 0;
  for (auto _ : state) {
    const Usage before = usage();
    const double t0 = now_seconds();
    sleep_seconds(kSpanSeconds);
    const double elapsed = now_seconds() - t0;
    const Usage after = usage();
    // The measuring thread's own sleep is one switch.
    cpu_share = 100 * (after.cpu_seconds - before.cpu_seconds) / elapsed;
    wakeups = double(after.switches - before.switches - 1) / elapsed;
    state.SetIterationTime(elapsed);
  }
  state.counters["cpu_pct"] = cpu_share;
  state.counters["wakeups_per_s"] = wakeups;
  SN_Close();
}

}  // namespace

int main(int argc, char** argv) {
  bench::Initialize(&argc, argv);
  music();
  for (auto [name, c] : {std::pair{"BM_Library/idle after SN_Init", kIdle},
                         std::pair{"BM_Library/one looping Ogg track", kLoopingTrack},
                         std::pair{"BM_Library/idle after the track stopped", kAfterStop}})
    benchmark::RegisterBenchmark(name, BM_Library, c)->Iterations(1)->Repetitions(1)->UseManualTime()->Unit(benchmark::kSecond);
  bench::MedianReporter r;
  benchmark::RunSpecifiedBenchmarks(&r);
  std::printf("\nover %.0f s, null backend\n", kSpanSeconds);
  const char* idle[] = {"BM_Library/idle after SN_Init", "BM_Library/idle after the track stopped"};
  for (const char* name : idle)
    if (r.Has(name)) {
      bench::PrintGoal(std::string(name + 11) + ": CPU", r.Counter(name, "cpu_pct"), "%", true, 0.2);
      bench::PrintGoal(std::string(name + 11) + ": wake-ups a second", r.Counter(name, "wakeups_per_s"), "", true, 10);
    }
  const char* track = "BM_Library/one looping Ogg track";
  if (r.Has(track)) {
    bench::PrintGoal(std::string(track + 11) + ": CPU", r.Counter(track, "cpu_pct"), "%", true, 1.5);
    bench::PrintFigure(std::string(track + 11) + ": wake-ups a second", r.Counter(track, "wakeups_per_s"), "");
  }
  benchmark::Shutdown();
  return 0;
}
