// Every screen transition family run whole by the scenario player, frame by frame on the
// manual clock, from the frame of its '~' record (which composes the new picture and sets
// the transition up) to the frame that finishes it; the fade's interlaced form runs as the
// replay after a fade. Each frame is timed in thread CPU time (other work on the machine
// stretches real time, not the work a frame does); a benchmark's measure is the slowest
// frame of its sweep, each frame taken as its median over the sweeps of a repetition, and
// that as the median over the repetitions. Pictures are noise or flat colour, the top layer
// a full-screen picture with random or sprite-like alpha. Goal: every frame at most 2 ms,
// 6% of the 33 ms frame.
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/bench_report.h"
#include "engine/presentation/compositor/dib_box.h"
#include "engine/scenario/scn_play.h"
#include "platform/clock.h"
#include "platform/headless/manual_clock.h"
#include "platform/message_box.h"
#include "platform/testing/recording_message_boxes.h"
#include "tools/formats/arc_writer.h"
#include "tools/formats/bitmap_writer.h"
#include "tools/scnasm/scn_asm.h"

namespace {

constexpr int kW = 800, kH = 600;
constexpr double kFrameMs = 33.0, kGoalMs = 2.0;

// A picture of the given bits painted pixel by pixel; paint writes four bytes.
template <class Paint>
std::vector<uint8_t> picture(int bits, Paint paint) {
  tools::BitmapWriter bm(kW, kH, bits);
  const int bpp = bits / 8;
  for (int y = 0; y < kH; ++y) {
    uint8_t* row = bm.Pixels().data() + size_t(kH - 1 - y) * size_t(bm.Stride());
    for (int x = 0; x < kW; ++x) {
      uint8_t p[4] = {0, 0, 0, 255};
      paint(x, y, p);
      std::copy(p, p + bpp, row + size_t(x) * size_t(bpp));
    }
  }
  return bm.BuildBM();
}

// The image pack, on disk as the player reads it: noise pictures N1 and N2, flat ones F1 and
// F2, top layers of noise with random alpha (CG\NOISE) and of flat colour with the alpha of
// a few soft-edged discs (CG\SPRITE), and a noise rule.
const std::string& image_pack() {
  static const std::string path = [] {
    std::mt19937 rng(3);
    auto noise = [&](int, int, uint8_t* p) {
      const uint32_t v = rng();
      p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
    };
    auto sprite = [](int x, int y, uint8_t* p) {
      const double discs[][3] = {{400, 330, 230}, {300, 150, 90}, {520, 160, 80}, {150, 480, 60}};
      double inside = -1e9;
      for (const auto& d : discs) inside = std::max(inside, d[2] - std::hypot(x - d[0], y - d[1]));
      p[0] = 90, p[1] = 140, p[2] = 200;
      p[3] = uint8_t(std::clamp(inside * 127.5 + 127.5, 0.0, 255.0));
    };
    tools::ArcWriter arc;
    arc.Add("BG", "N1", picture(24, noise));
    arc.Add("BG", "N2", picture(24, noise));
    arc.Add("BG", "F1", picture(24, [](int, int, uint8_t* p) { p[0] = 40, p[1] = 80, p[2] = 120; }));
    arc.Add("BG", "F2", picture(24, [](int, int, uint8_t* p) { p[0] = 200, p[1] = 180, p[2] = 20; }));
    arc.Add("CG", "NOISE", picture(32, noise));
    arc.Add("CG", "SPRITE", picture(32, sprite));
    arc.Add("EF", "RULE", picture(8, noise));
    const std::string file = "/tmp/gkeso-transition-bench-" + std::to_string(getpid()) + ".bmx";
    if (!arc.Write(file)) std::abort();
    std::atexit([] { std::remove(image_pack().c_str()); });
    return file;
  }();
  return path;
}

double thread_ms() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Family {
  const char* name;
  int number;
  bool reshow = false;  // the interlaced replay after the fade
};
const Family kFamilies[] = {
    {"cross-fade", 27},          {"fade in steps of 16", 25}, {"fade, interlaced", 27, true},
    {"zoom out", 5},             {"zoom and fade", 22},       {"flying layer", 23},
    {"shrinking layer", 24},     {"slide down", 29},          {"wave", 38},
    {"mosaic in", 40},           {"mosaic out", 41},          {"mosaic across", 42},
    {"jitter", 43},              {"rule, low values first", 60}, {"rule, high values first", 61},
    {"soft rule, low first", 62}, {"soft rule, high first", 63}, {"lines closing down", 7},
    {"blinds down", 11},         {"blinds right", 13},        {"lines closing across", 16},
    {"wipe down", 17},           {"wipe up", 18},             {"wipe right", 19},
    {"wipe left", 20},
};

struct Pictures {
  const char* name;
  const char *old_picture, *new_picture, *top;
};
const Pictures kPictures[] = {{"noise", "BG\\\\N1", "BG\\\\N2", "CG\\\\NOISE"},
                              {"flat", "BG\\\\F1", "BG\\\\F2", "CG\\\\SPRITE"}};

// The old picture shown, the new one with a top layer over it loaded, then the update.
std::string scenario(const Family& f, const Pictures& p) {
  std::string s = "file \"t\"\nlayer 10 0 0 \"EF\\\\RULE\"\n";
  s += std::string("layer 0 0 0 \"") + p.old_picture + "\"\nshow 0\n";
  s += std::string("layer 0 0 0 \"") + p.new_picture + "\"\nlayer 1 0 0 \"" + p.top + "\"\nwait 1\n";
  s += "show " + std::to_string(f.number) + "\n";
  if (f.reshow) s += "wait 1\n.reshow\n";
  return s + "event 1\nwait 1000\n";
}

// The frames of every transition of one run, timed.
std::vector<double> run_once(const std::vector<uint8_t>& archive) {
  platform::ManualClock clock{1000};
  platform::ScopedClock clock_installed{&clock};
  auto box = std::make_unique<TDIBBox>();
  box->CreateScreen(kW, kH);
  box->SetUseMMX(true);
  std::vector<double> frames;
  {
    TScnPlay player;
    player.AttachScreen(box.get());
    player.ImageArchive = std::make_unique<TArcLoad>();
    player.ScbArchive = std::make_unique<TArcLoad>();
    if (!player.ImageArchive->Open(image_pack()) || !player.ScbArchive->OpenMemory(archive.data(), archive.size()))
      std::abort();
    bool ended = false;
    player.OnScriptEvent = [&](int32_t) { ended = true; };
    player.LoadScenario("t");
    for (int n = 0; n < 600 && !ended; ++n) {
      const bool before = player.WaitState == TScnPlay::kWaitTransition;
      const double t0 = thread_ms();
      player.Step(true);
      const double t = thread_ms() - t0;
      // The frame that sets a transition up, each of its frames and the one that finishes it.
      if (before || player.WaitState == TScnPlay::kWaitTransition) frames.push_back(t);
      clock.Advance(33);
    }
  }
  return frames;
}

void BM_Sweep(benchmark::State& state, const Family* f, const Pictures* p) {
  platform::RecordingMessageBoxes boxes;
  platform::ScopedMessageBoxes boxes_installed{&boxes};
  std::vector<uint8_t> archive;
  std::string error;
  if (!tools::AssembleScenarioArchive(scenario(*f, *p), archive, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<std::vector<double>> by_frame;
  for (auto _ : state) {
    const std::vector<double> frames = run_once(archive);
    if (by_frame.size() < frames.size()) by_frame.resize(frames.size());
    double total = 0;
    for (size_t i = 0; i < frames.size(); ++i) by_frame[i].push_back(frames[i]), total += frames[i];
    state.SetIterationTime(total / 1e3);
  }
  double worst = 0;
  size_t worst_at = 0;
  std::vector<double> medians;
  for (size_t i = 0; i < by_frame.size(); ++i) {
    std::vector<double>& times = by_frame[i];
    std::sort(times.begin(), times.end());
    medians.push_back(times[times.size() / 2]);
    if (medians.back() > worst) worst = medians.back(), worst_at = i;
  }
  std::sort(medians.begin(), medians.end());
  state.counters["worst_ms"] = worst;
  state.counters["worst_frame"] = double(worst_at);
  state.counters["typical_ms"] = medians.empty() ? 0 : medians[medians.size() / 2];
  state.counters["frames"] = double(by_frame.size());
}

std::string case_name(const Family& f, const Pictures& p) { return std::string("BM_Sweep/") + f.name + "/" + p.name; }

}  // namespace

int main(int argc, char** argv) {
  bench::Initialize(&argc, argv);
  image_pack();
  for (const Family& f : kFamilies)
    for (const Pictures& p : kPictures)
      benchmark::RegisterBenchmark(case_name(f, p).c_str(), BM_Sweep, &f, &p)
          ->UseManualTime()
          ->Iterations(3)
          ->Unit(benchmark::kMillisecond);
  bench::MedianReporter r;
  benchmark::RunSpecifiedBenchmarks(&r);
  std::printf("\nslowest frame of each sweep, its place (0: the frame of the '~' record) and the sweep's median\n"
              "frame (thread CPU time; medians of the repetitions)\n");
  std::string slowest;
  double slowest_ms = 0;
  for (const Family& f : kFamilies)
    for (const Pictures& p : kPictures) {
      const std::string name = case_name(f, p);
      if (!r.Has(name)) continue;
      const double ms = r.Counter(name, "worst_ms");
      std::printf("%-34s %3.0f frames  slowest %6.3f ms = %5.2f%% of the frame (frame %2.0f), median %6.3f ms\n",
                  (std::string(f.name) + ", " + p.name).c_str(), r.Counter(name, "frames"), ms, 100 * ms / kFrameMs,
                  r.Counter(name, "worst_frame"), r.Counter(name, "typical_ms"));
      if (ms > slowest_ms) slowest_ms = ms, slowest = std::string(f.name) + ", " + p.name;
    }
  if (!slowest.empty()) bench::PrintGoal("slowest frame of all (" + slowest + ")", slowest_ms, " ms", true, kGoalMs);
  benchmark::Shutdown();
  return 0;
}
