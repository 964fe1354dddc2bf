// The window's bilinear scaling of the 800 x 600 picture to full-screen sizes, as one share
// of the whole presented frame (shell_bench measures the presented frame itself; goal for
// the frame at 1920 x 1080: at most 4 ms).
#include <random>
#include <vector>

#include "bench/bench_report.h"
#include "platform/picture_scaler.h"

namespace {

void BM_ScalePicture(benchmark::State& state) {
  const int dw = int(state.range(0)), dh = int(state.range(1));
  std::vector<uint32_t> src(800 * 600);
  std::mt19937 rng(1);
  for (uint32_t& p : src) p = rng() & 0xFFFFFF;
  std::vector<uint32_t> dst(size_t(dw) * size_t(dh));
  platform::BilinearScaler scaler;
  for (auto _ : state) {
    scaler.Scale(src.data(), 800, 600, 800 * 4, dst.data(), dw, dh, dw * 4, {0, 0, dw, dh});
    benchmark::DoNotOptimize(dst.data());
  }
}
// The picture's part of 1920 x 1080 and of 3840 x 2160, and a window at scale 2.
BENCHMARK(BM_ScalePicture)->Args({1440, 1080})->Args({2880, 2160})->Args({1600, 1200})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bench::Initialize(&argc, argv);
  bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bench::PrintFigure("scaling to 1440 x 1080 (ms)", reporter.Real("BM_ScalePicture/1440/1080"), "ms");
  bench::PrintFigure("scaling to 2880 x 2160 (ms)", reporter.Real("BM_ScalePicture/2880/2160"), "ms");
  return 0;
}
