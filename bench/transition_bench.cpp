// One frame of each transition family at 800 x 600, drawn with the compositor's primitives
// the way the player's per-frame steps draw them: the cross-fade, the hard and soft rule
// wipes, the masked copy, the pixelating fade, the stretching fade, the waving fade and the
// flying layer. Prints each as a share of the 33 ms frame and names the slowest (target:
// every frame at most 2 ms, 6% of the frame).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "engine/presentation/compositor/dib_box.h"

namespace {

constexpr int kW = 800, kH = 600;
constexpr double kFrameMs = 33.0, kTargetMs = 2.0;

struct Scene {
  std::unique_ptr<TDIBBox> box = std::make_unique<TDIBBox>();
  TDIBUnit work, bg, msg, fade, rule, mask, layer;
  int32_t offsets[256];
  Scene() {
    box->CreateScreen(kW, kH);
    box->SetUseMMX(true);  // as the shell starts it
    for (TDIBUnit* u : {&work, &bg, &msg, &fade}) u->Create(kW, kH, 24);
    rule.Create(kW, kH, 8);
    mask.Create(kW, kH, 32);
    layer.Create(kW, kH, 32);
    std::mt19937 rng(9);
    for (TDIBUnit* u : {&work, &bg, &msg, &fade, &rule, &mask, &layer})
      for (size_t i = 0; i < size_t(u->Stride) * size_t(u->Height); ++i) u->Pixels[i] = uint8_t(rng());
    for (int i = 0; i < 256; ++i) offsets[i] = int32_t(std::sin(i * 6.283184 / 255) * 4096 + 2048);
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

void BM_Fade(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    s.box->BlendFade(nullptr, &s.work, &s.bg, 0, 0, 128, 3);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Fade)->Unit(benchmark::kMillisecond);

void BM_FadeInterlaced(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    s.box->BlendFade(nullptr, &s.work, &s.bg, 0, 0, 128, 1);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FadeInterlaced)->Unit(benchmark::kMillisecond);

void BM_RuleWipe(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    s.box->WipeRuleBelow(nullptr, &s.work, &s.bg, &s.rule, 128);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RuleWipe)->Unit(benchmark::kMillisecond);

void BM_SoftRuleWipe(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    s.box->WipeRuleSoft(nullptr, &s.work, &s.bg, &s.rule, -64);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SoftRuleWipe)->Unit(benchmark::kMillisecond);

void BM_MaskedCopy(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    s.box->CopyMasked(nullptr, &s.work, &s.mask, 0, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MaskedCopy)->Unit(benchmark::kMillisecond);

// Both pictures pixelated, then cross-faded.
void BM_MosaicFade(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    s.box->Mosaic(&s.msg, &s.bg, 5);
    s.box->Mosaic(&s.fade, &s.work, 28);
    s.box->BlendFade(nullptr, &s.fade, &s.msg, 0, 0, 128, 3);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MosaicFade)->Unit(benchmark::kMillisecond);

// The new picture's centre stretched over the whole of Bg, then cross-faded.
void BM_StretchFade(benchmark::State& state) {
  Scene& s = scene();
  const int32_t w = kW * 140 / 256, h = kH * 140 / 256;
  for (auto _ : state) {
    s.box->StretchRect(&s.bg, 0, 0, kW, kH, &s.work, (kW - w) / 2, (kH - h) / 2, w, h);
    s.box->BlendFade(nullptr, &s.bg, &s.msg, 0, 0, 128, 3);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_StretchFade)->Unit(benchmark::kMillisecond);

// Every row shifted by its wave offset, then cross-faded.
void BM_WaveFade(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    for (int y = 0; y < kH; ++y) s.box->ShiftRow(&s.msg, &s.bg, y, s.offsets[y & 255] * 500 / 4096);
    s.box->BlendFade(nullptr, &s.work, &s.msg, 0, 0, 128, 3);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WaveFade)->Unit(benchmark::kMillisecond);

// The flying layer: the new picture, then a full-screen layer at nearly four times its size.
void BM_FlyingLayer(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    s.box->Draw(nullptr, &s.work, 0, 0);
    s.box->DrawScaled(nullptr, &s.layer, -1100, -800, kW * 976 / 256, kH * 976 / 256);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FlyingLayer)->Unit(benchmark::kMillisecond);

class ShareReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ms;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0)
        ms[r.benchmark_name()] = r.GetAdjustedRealTime();  // in the unit asked for: ms
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  ShareReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::string slowest;
  for (const auto& [name, ms] : reporter.ms) {
    std::printf("%-20s %6.3f ms = %5.2f%% of the frame\n", name.c_str(), ms, 100.0 * ms / kFrameMs);
    if (slowest.empty() || ms > reporter.ms[slowest]) slowest = name;
  }
  if (!slowest.empty()) {
    const double ms = reporter.ms[slowest];
    std::printf("slowest: %s %.3f ms = %.2f%% of the frame (target <= %.1f ms: %s)\n", slowest.c_str(), ms,
                100.0 * ms / kFrameMs, kTargetMs, ms <= kTargetMs ? "met" : "MISSED");
  }
  benchmark::Shutdown();
  return 0;
}
