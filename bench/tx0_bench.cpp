// Picture decoding throughput, in output bytes per second, for one 800 x 600 24-bit
// background: a "BC" record loaded whole (TX0 decode and the left-delta filter), the same
// pixels through LZ4's safe decoder and zlib's inflate, and the picture as a JPEG. Prints
// TX0's ratio to LZ4 and to zlib at the end.
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/presentation/image/dib_unit.h"
#include "engine/presentation/image/tx0.h"
#include "platform/file.h"
#include "platform/le.h"
#include "tools/formats/bitmap_writer.h"
#include "tools/formats/jpeg_writer.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;

// A painted background: a smooth sky with soft clouds and a sun, flat-shaded buildings with
// outlines, lit windows and a faint wall texture, and a ground of gradients with grass-like
// grain and a rougher path.
tools::BitmapWriter make_background() {
  tools::BitmapWriter w(kWidth, kHeight, 24);
  std::mt19937 rng(1234);
  auto grain = [&](int amplitude) { return double(int(rng() % (2 * amplitude + 1)) - amplitude); };
  auto put = [&](int x, int y, double r, double g, double b, int amplitude) {
    auto clamp = [](double v) { return uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); };
    if (amplitude > 0) r += grain(amplitude), g += grain(amplitude), b += grain(amplitude);
    w.SetPixel(x, y, {clamp(b), clamp(g), clamp(r)});
  };
  const double clouds[][3] = {{150, 70, 60}, {260, 90, 45}, {420, 50, 70}, {700, 200, 50}};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (y < 360) {
        const double t = y / 360.0;
        double r = 70 + 150 * t + x * 0.02, g = 120 + 90 * t, b = 210 + 30 * t - x * 0.01;
        double c = 0;
        for (const auto& cl : clouds) {
          const double dx = (x - cl[0]) / (cl[2] * 1.8), dy = (y - cl[1]) / (cl[2] * 0.6);
          c += std::exp(-(dx * dx + dy * dy));
        }
        c = std::fmin(c, 1.0);
        r += (245 - r) * c, g += (245 - g) * c, b += (250 - b) * c;
        const double dx = x - 620, dy = y - 110, d = std::sqrt(dx * dx + dy * dy);
        if (d < 46) r = g = 250, b = 225;
        else if (d < 48) r = 250 - (d - 46) * 40, g = 245 - (d - 46) * 30, b = 220;
        put(x, y, r, g, b, 0);
      } else {
        const double t = (y - 360) / 240.0;
        const bool path = y > 470 && y < 520;
        put(x, y, 90 - 40 * t + (x % 160) * 0.05, 140 - 50 * t, 70 - 30 * t, path ? 4 : 3);
      }
    }
  }
  const int buildings[][4] = {{40, 180, 150, 360}, {170, 120, 300, 360}, {330, 220, 420, 360}, {450, 160, 560, 360}};
  for (const auto& bd : buildings) {
    for (int y = bd[1]; y < bd[3]; ++y)
      for (int x = bd[0]; x < bd[2]; ++x) {
        const bool edge = x < bd[0] + 2 || x >= bd[2] - 2 || y < bd[1] + 2;
        const bool window = !edge && (x - bd[0]) % 22 > 9 && (x - bd[0]) % 22 < 19 && (y - bd[1]) % 30 > 10 &&
                            (y - bd[1]) % 30 < 24;
        if (edge) put(x, y, 30, 30, 40, 0);
        else if (window) put(x, y, 240, 220, 140, 0);
        else put(x, y, 150 + (bd[0] % 50), 140, 130 - (y - bd[1]) * 0.1, 1);
      }
  }
  return w;
}

int memory_file(const std::vector<uint8_t>& bytes) {
  int fd = ::memfd_create("picture", 0);
  if (fd < 0 || platform::file_write(fd, bytes.data(), bytes.size()) != int64_t(bytes.size())) std::abort();
  return fd;
}

struct Fixture {
  std::vector<uint8_t> pixels;  // storage order, Stride x Height
  std::vector<uint8_t> bc, jpeg, tx0, lz4, zlib;
  int bc_fd = -1, jpeg_fd = -1;

  Fixture() {
    tools::BitmapWriter w = make_background();
    pixels = w.Pixels();
    bc = w.BuildBC();
    tx0.assign(bc.begin() + platform::rd_u32(&bc[tools::BitmapWriter::kOffBits]), bc.end());
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        for (int c = 0; c < 3; ++c)
          rgb[(size_t(y) * kWidth + x) * 3 + c] = pixels[size_t(kHeight - 1 - y) * w.Stride() + x * 3 + 2 - c];
    jpeg = tools::EncodeJpeg(rgb.data(), kWidth, kHeight, {90, false, tools::JpegOptions::kColour});

    lz4.resize(size_t(LZ4_compressBound(int(pixels.size()))));
    lz4.resize(size_t(LZ4_compress_default(reinterpret_cast<const char*>(pixels.data()),
                                           reinterpret_cast<char*>(lz4.data()), int(pixels.size()), int(lz4.size()))));
    uLongf zsize = compressBound(uLong(pixels.size()));
    zlib.resize(zsize);
    compress2(zlib.data(), &zsize, pixels.data(), uLong(pixels.size()), Z_DEFAULT_COMPRESSION);
    zlib.resize(zsize);
    bc_fd = memory_file(bc);
    jpeg_fd = memory_file(jpeg);
    std::printf("picture %d x %d, %zu pixel bytes: TX0 %zu, LZ4 %zu, zlib %zu, JPEG %zu bytes\n", kWidth, kHeight,
                pixels.size(), tx0.size(), lz4.size(), zlib.size(), jpeg.size());
  }
};

const Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_TX0_LoadImage(benchmark::State& state) {
  const Fixture& f = fixture();
  TDIBUnit unit;
  int fd = f.bc_fd;
  for (auto _ : state) {
    platform::file_seek(fd, 0, SEEK_SET);
    unit.LoadFromHandle(fd);
    benchmark::DoNotOptimize(unit.Pixels);
  }
  if (unit.Pixels == nullptr || std::memcmp(unit.Pixels, f.pixels.data(), f.pixels.size()) != 0)
    state.SkipWithError("BC record did not load its pixels");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.pixels.size()));
}
BENCHMARK(BM_TX0_LoadImage);

void BM_TX0_DecodeOnly(benchmark::State& state) {
  const Fixture& f = fixture();
  std::vector<uint8_t> out(f.pixels.size() + 1024);
  for (auto _ : state) {
    benchmark::DoNotOptimize(DecodeTX0(f.tx0.data(), f.tx0.size(), out.data(), out.size()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.pixels.size()));
}
BENCHMARK(BM_TX0_DecodeOnly);

void BM_LZ4_DecompressSafe(benchmark::State& state) {
  const Fixture& f = fixture();
  std::vector<uint8_t> out(f.pixels.size());
  for (auto _ : state) {
    const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(f.lz4.data()), reinterpret_cast<char*>(out.data()),
                                      int(f.lz4.size()), int(out.size()));
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  if (out != f.pixels) state.SkipWithError("LZ4 round trip differs");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.pixels.size()));
}
BENCHMARK(BM_LZ4_DecompressSafe);

void BM_Zlib_Inflate(benchmark::State& state) {
  const Fixture& f = fixture();
  std::vector<uint8_t> out(f.pixels.size());
  for (auto _ : state) {
    uLongf n = uLongf(out.size());
    benchmark::DoNotOptimize(uncompress(out.data(), &n, f.zlib.data(), uLong(f.zlib.size())));
    benchmark::ClobberMemory();
  }
  if (out != f.pixels) state.SkipWithError("zlib round trip differs");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.pixels.size()));
}
BENCHMARK(BM_Zlib_Inflate);

void BM_JPEG_LoadImage(benchmark::State& state) {
  const Fixture& f = fixture();
  TDIBUnit unit;
  int fd = f.jpeg_fd;
  for (auto _ : state) {
    platform::file_seek(fd, 0, SEEK_SET);
    unit.LoadFromHandleSized(fd, uint32_t(f.jpeg.size()));
    benchmark::DoNotOptimize(unit.Pixels);
  }
  if (unit.Width != kWidth || unit.Height != kHeight) state.SkipWithError("JPEG did not load");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.pixels.size()));
}
BENCHMARK(BM_JPEG_LoadImage);

// Keeps each benchmark's throughput for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> rate;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      // With repetitions, the median stands for the benchmark.
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      auto it = r.counters.find("bytes_per_second");
      if (it != r.counters.end() && !r.error_occurred) rate[r.run_name.function_name] = it->second.value;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  fixture();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double tx0 = reporter.rate["BM_TX0_LoadImage"];
  const double lz4 = reporter.rate["BM_LZ4_DecompressSafe"];
  const double zlib = reporter.rate["BM_Zlib_Inflate"];
  if (tx0 > 0 && lz4 > 0 && zlib > 0) {
    std::printf("TX0 LoadImage / LZ4 safe decode: %.2f (target >= 0.50)\n", tx0 / lz4);
    std::printf("TX0 LoadImage / zlib inflate:    %.2f (target >= 3.00)\n", tx0 / zlib);
  }
  benchmark::Shutdown();
  return 0;
}
