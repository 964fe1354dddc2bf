// Archive lookups: the linear scan of a folder table and a file list, as the scenario
// player does for every picture and sound; medians of the repetitions.
#include "bench/bench_report.h"
#include "engine/presentation/archive/arc_load.h"
#include "tools/formats/arc_writer.h"

static void BM_ArcLookup(benchmark::State& state) {
  tools::ArcWriter w;
  for (int f = 0; f < 8; ++f)
    for (int i = 0; i < int(state.range(0)); ++i)
      w.Add("folder" + std::to_string(f), "entry" + std::to_string(i) + ".bmp", std::string("x"));
  std::vector<uint8_t> image = w.Build();
  TArcLoad arc;
  arc.OpenMemory(image.data(), image.size());
  std::string request = "FOLDER7\\ENTRY" + std::to_string(state.range(0) - 1) + ".BMP";
  for (auto _ : state) benchmark::DoNotOptimize(arc.FindIndex(request));
}
BENCHMARK(BM_ArcLookup)->Arg(100)->Arg(2000);

int main(int argc, char** argv) {
  bench::Initialize(&argc, argv);
  bench::MedianReporter r;
  benchmark::RunSpecifiedBenchmarks(&r);
  benchmark::Shutdown();
  return 0;
}
