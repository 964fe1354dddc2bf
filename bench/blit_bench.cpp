// The compositor's two hot blits on full-screen data, each beside its anchor in the same
// run: the alpha blit of a 32-bit picture onto the 24-bit screen beside pixman's OVER of
// the same bytes, and the opaque 24-bit blit beside memcpy of the same bytes. Prints the
// ratios at the end (target: alpha ≤ 1.0 × pixman, opaque ≤ 1.5 × memcpy).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/presentation/compositor/dib_box.h"

namespace {

constexpr int kW = 800, kH = 600;

struct Scene {
  std::unique_ptr<TDIBBox> box = std::make_unique<TDIBBox>();
  TDIBUnit picture;  // 32-bit with alpha
  TDIBUnit opaque;   // 24-bit
  Scene() {
    box->CreateScreen(kW, kH);
    picture.Create(kW, kH, 32);
    opaque.Create(kW, kH, 24);
    // Every alpha value, scattered, so that the blend's shortcuts for clear and opaque runs
    // rarely apply: the blit's worst case.
    std::mt19937 rng(7);
    for (size_t i = 0; i < size_t(picture.Stride) * kH; ++i) picture.Pixels[i] = uint8_t(rng());
    for (size_t i = 0; i < size_t(opaque.Stride) * kH; ++i) opaque.Pixels[i] = uint8_t(rng());
    for (size_t i = 0; i < size_t(box->Screen->Stride) * kH; ++i) box->Screen->Pixels[i] = uint8_t(rng());
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

void BM_AlphaBlit(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    s.box->Draw(nullptr, &s.picture, 0, 0);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_AlphaBlit);

void BM_PixmanOver(benchmark::State& state) {
  Scene& s = scene();
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, reinterpret_cast<uint32_t*>(s.picture.Pixels),
                                                 s.picture.Stride);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_r8g8b8, kW, kH,
                                                 reinterpret_cast<uint32_t*>(s.box->Screen->Pixels), s.box->Screen->Stride);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_PixmanOver);

void BM_OpaqueBlit(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    s.box->Draw(nullptr, &s.opaque, 0, 0);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 3);
}
BENCHMARK(BM_OpaqueBlit);

void BM_Memcpy(benchmark::State& state) {
  Scene& s = scene();
  const size_t bytes = size_t(s.opaque.Stride) * kH;
  for (auto _ : state) {
    std::memcpy(s.box->Screen->Pixels, s.opaque.Pixels, bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 3);
}
BENCHMARK(BM_Memcpy);

// Keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ns;
  // The fastest repetition: other work on the machine only ever slows a run down.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
      auto it = ns.find(r.run_name.function_name);
      double t = r.GetAdjustedRealTime();
      if (it == ns.end() || t < it->second) ns[r.run_name.function_name] = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=5";
  args.push_back(repetitions);
  int n = int(args.size());
  benchmark::Initialize(&n, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* a, const char* b, double target) {
    if (!reporter.ns.count(a) || !reporter.ns.count(b) || reporter.ns[b] <= 0) return;
    double r = reporter.ns[a] / reporter.ns[b];
    std::printf("%s / %s = %.2f (target <= %.2f: %s)\n", a, b, r, target, r <= target ? "met" : "MISSED");
  };
  std::printf("vector level %d\n", blit_rows_detail::vector_level());
  ratio("BM_AlphaBlit", "BM_PixmanOver", 1.0);
  ratio("BM_OpaqueBlit", "BM_Memcpy", 1.5);
  benchmark::Shutdown();
  return 0;
}
