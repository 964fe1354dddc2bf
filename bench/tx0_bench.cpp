// Picture decoding throughput, in output bytes per second, of 800 x 600 24-bit backgrounds
// of four kinds (flat colour, painted, photo-like, noise): the TX0 stream decoded alone, a
// "BC" record loaded whole (the read, TX0 decode and the left-delta filter), and the same
// pixels through LZ4's safe decoder and zlib's inflate, each beside both anchors in the same
// run; the painted picture also as a JPEG. Goals (flat and painted pictures): the whole load
// at least 0.5 times LZ4's speed and 3 times zlib's. The photo-like and noisy pictures are
// reported beside them: the test encoder's TX0 barely compresses noise.
#include <lz4.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "engine/presentation/image/dib_unit.h"
#include "engine/presentation/image/tx0.h"
#include "platform/file.h"
#include "platform/le.h"
#include "tools/formats/bitmap_writer.h"
#include "tools/formats/jpeg_writer.h"

namespace {

// A 24-bit row of 800 pixels takes 2400 bytes, already a multiple of four, so four-byte row
// alignment adds no padding.
constexpr int kWidth = 800, kHeight = 600;

// Clamping comes before the cast because a value such as 256 would wrap to 0 in a byte. Thus -3
// gives 0, 254.6 gives 255 and 300 gives 255.
uint8_t clamp_byte(double v) { return uint8_t(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); }

// A painted background: a smooth sky with soft clouds and a sun, flat-shaded buildings with
// outlines, lit windows and a faint wall texture, and a ground of gradients with grass-like
// grain and a rougher path.
tools::BitmapWriter painted() {
  tools::BitmapWriter w(kWidth, kHeight, 24);
  // The seed is fixed, so each run compresses and decodes the same picture.
  std::mt19937 rng(1234);
  // Gives a whole number from -amplitude to +amplitude: for 3, the remainder by 7 is 0 to 6, less
  // 3. The remainder becomes an int before the subtraction, so that it can go below zero.
  auto grain = [&](int amplitude) { return double(int(rng() % (2 * amplitude + 1)) - amplitude); };
  // Takes red, green, blue but stores blue first, the byte order of the bitmap. Each channel draws
  // its own grain; with amplitude 0 the generator is not touched.
  auto put = [&](int x, int y, double r, double g, double b, int amplitude) {
    if (amplitude > 0) r += grain(amplitude), g += grain(amplitude), b += grain(amplitude);
    w.SetPixel(x, y, {clamp_byte(b), clamp_byte(g), clamp_byte(r)});
  };
  // Centre x, centre y and size of each cloud; the falloff below makes it three times as wide as
  // it is high.
  const double clouds[][3] = {{150, 70, 60}, {260, 90, 45}, {420, 50, 70}, {700, 200, 50}};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (y < 360) {
        const double t = y / 360.0;
        double r = 70 + 150 * t + x * 0.02, g = 120 + 90 * t, b = 210 + 30 * t - x * 0.01;
        double c = 0;
        for (const auto& cl : clouds) {
          const double dx = (x - cl[0]) / (cl[2] * 1.8), dy = (y - cl[1]) / (cl[2] * 0.6);
          // Each cloud adds 1 at its centre and about 0.37 at one radius. Where clouds overlap the
          // sum can pass 1, and the cap after the loop keeps the blend from overshooting the cloud
          // colour.
          c += std::exp(-(dx * dx + dy * dy));
        }
        c = std::fmin(c, 1.0);
        r += (245 - r) * c, g += (245 - g) * c, b += (250 - b) * c;
        // The sun is a solid disc of radius 46 with a two-pixel rim that darkens outwards: at a
        // distance of 47, red is 210 and green 215.
        const double dx = x - 620, dy = y - 110, d = std::sqrt(dx * dx + dy * dy);
        if (d < 46) r = g = 250, b = 225;
        else if (d < 48) r = 250 - (d - 46) * 40, g = 245 - (d - 46) * 30, b = 220;
        put(x, y, r, g, b, 0);
      } else {
        const double t = (y - 360) / 240.0;
        const bool path = y > 470 && y < 520;
        // The small term in x is a ramp that restarts every 160 pixels, five times across the
        // picture, and adds at most 7.95 to red.
        put(x, y, 90 - 40 * t + (x % 160) * 0.05, 140 - 50 * t, 70 - 30 * t, path ? 4 : 3);
      }
    }
  }
  // Left, top, right and bottom, the last two exclusive. The bottoms are at row 360, where the
  // ground starts, and the buildings are painted over the finished sky.
  const int buildings[][4] = {{40, 180, 150, 360}, {170, 120, 300, 360}, {330, 220, 420, 360}, {450, 160, 560, 360}};
  for (const auto& bd : buildings) {
    for (int y = bd[1]; y < bd[3]; ++y)
      for (int x = bd[0]; x < bd[2]; ++x) {
        const bool edge = x < bd[0] + 2 || x >= bd[2] - 2 || y < bd[1] + 2;
        // Windows repeat every 22 columns and 30 rows, each 9 by 13 pixels: in the first building
        // the first one covers columns 50 to 58 and rows 191 to 203. The edge test comes first, so
        // an outline is never broken by a window.
        const bool window = !edge && (x - bd[0]) % 22 > 9 && (x - bd[0]) % 22 < 19 && (y - bd[1]) % 30 > 10 &&
                            (y - bd[1]) % 30 < 24;
        // Walls differ in red by their left edge: 40 gives 190, 170 gives 170, 330 gives 180 and
        // 450 gives 150.
        if (edge) put(x, y, 30, 30, 40, 0);
        else if (window) put(x, y, 240, 220, 140, 0);
        else put(x, y, 150 + (bd[0] % 50), 140, 130 - (y - bd[1]) * 0.1, 1);
      }
  }
  return w;
}

// Flat colour: a few large areas of one colour each, as title cards and plain screens are.
tools::BitmapWriter flat() {
  tools::BitmapWriter w(kWidth, kHeight, 24);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // The comparisons are strict, so the band covers rows 251 to 349. It does not meet the box,
      // which ends at row 199, so the order of the tests below does not matter.
      const bool band = y > 250 && y < 350;
      const bool box = x > 500 && x < 700 && y > 80 && y < 200;
      w.SetPixel(x, y, band ? std::initializer_list<uint8_t>{250, 250, 250}
                            : box ? std::initializer_list<uint8_t>{40, 40, 200} : std::initializer_list<uint8_t>{30, 20, 10});
    }
  return w;
}

// Photo-like: smooth shapes of light under sensor-like grain in every channel.
tools::BitmapWriter photo() {
  tools::BitmapWriter w(kWidth, kHeight, 24);
  std::mt19937 rng(77);
  // The standard does not fix the algorithm of this distribution, so the picture repeats from run
  // to run but may differ between standard libraries.
  std::normal_distribution<double> grain(0, 1.5);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // The light stays between 0.05 and 0.95. The waves added to red can still take it below zero
      // in the dark parts, which clamp_byte catches.
      const double light = 0.5 + 0.25 * std::sin(x / 61.0 + y / 97.0) + 0.2 * std::cos(std::hypot(x - 300, y - 260) / 45.0);
      const double r = 230 * light + 20 * std::sin(y / 13.0), g = 200 * light + 15 * std::cos(x / 17.0), b = 170 * light;
      w.SetPixel(x, y, {clamp_byte(b + grain(rng)), clamp_byte(g + grain(rng)), clamp_byte(r + grain(rng))});
    }
  return w;
}

// Fills the pixel buffer directly with random bytes, leaving next to nothing for a compressor to
// find.
tools::BitmapWriter noise() {
  tools::BitmapWriter w(kWidth, kHeight, 24);
  std::mt19937 rng(5);
  for (uint8_t& b : w.Pixels()) b = uint8_t(rng());
  return w;
}

// Puts the bytes in an anonymous file in memory, so that the loaders read through a real
// descriptor without disk time. The offset is left at the end: a reader must seek to 0 first.
int memory_file(const std::vector<uint8_t>& bytes) {
  int fd = ::memfd_create("picture", 0);
  if (fd < 0 || platform::file_write(fd, bytes.data(), bytes.size()) != int64_t(bytes.size())) std::abort();
  return fd;
}

// One picture in all its encoded forms, prepared before any timing so that the benchmarks only
// read it.
struct Picture {
  const char* name;
  bool goal;  // the goals hold for this kind
  std::vector<uint8_t> pixels;  // storage order, Stride x Height
  std::vector<uint8_t> bc, jpeg, tx0, lz4, zlib;
  // A jpeg_fd of -1 marks a picture without a JPEG, and main registers no JPEG benchmark for it.
  int bc_fd = -1, jpeg_fd = -1;

  Picture(const char* n, bool g, tools::BitmapWriter w, bool with_jpeg) : name(n), goal(g) {
    pixels = w.Pixels();
    bc = w.BuildBC();
    // The TX0 stream is the tail of the BC record, from the offset stored in its header to the
    // end.
    tx0.assign(bc.begin() + platform::rd_u32(&bc[tools::BitmapWriter::kOffBits]), bc.end());
    // The buffer first gets LZ4's worst-case size, then shrinks to the length that the compressor
    // returns.
    lz4.resize(size_t(LZ4_compressBound(int(pixels.size()))));
    lz4.resize(size_t(LZ4_compress_default(reinterpret_cast<const char*>(pixels.data()),
                                           reinterpret_cast<char*>(lz4.data()), int(pixels.size()), int(lz4.size()))));
    // zsize is the capacity going in and the compressed length coming out, hence the second
    // resize.
    uLongf zsize = compressBound(uLong(pixels.size()));
    zlib.resize(zsize);
    compress2(zlib.data(), &zsize, pixels.data(), uLong(pixels.size()), Z_DEFAULT_COMPRESSION);
    zlib.resize(zsize);
    bc_fd = memory_file(bc);
    if (with_jpeg) {
      std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
      // The encoder gets rows from the top in red, green, blue order, while the pixels are stored
      // from the bottom in blue, green, red. Output row 0 is read from stored row 599, and channel
      // 0 from byte 2 of the pixel.
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
          for (int c = 0; c < 3; ++c)
            rgb[(size_t(y) * kWidth + x) * 3 + c] = pixels[size_t(kHeight - 1 - y) * w.Stride() + x * 3 + 2 - c];
      jpeg = tools::EncodeJpeg(rgb.data(), kWidth, kHeight, {90, false, tools::JpegOptions::kColour});
      jpeg_fd = memory_file(jpeg);
    }
  }
};

// Built once at the first call and not resized afterwards, because the registered benchmarks keep
// pointers to the elements. Picture closes nothing on destruction, so the descriptors survive the
// vector's growth while it is filled.
std::vector<Picture>& pictures() {
  static std::vector<Picture> all = [] {
    std::vector<Picture> p;
    p.emplace_back("flat", true, flat(), false);
    p.emplace_back("painted", true, painted(), true);
    p.emplace_back("photo-like", false, photo(), false);
    p.emplace_back("noise", false, noise(), false);
    return p;
  }();
  return all;
}

// Times the whole path from descriptor to finished pixels, reusing one unit across the iterations.
// Only the last load is compared with the source pixels, outside the timed loop.
void BM_TX0_LoadImage(benchmark::State& state, const Picture* p) {
  TDIBUnit unit;
  int fd = p->bc_fd;
  for (auto _ : state) {
    platform::file_seek(fd, 0, SEEK_SET);
    unit.LoadFromHandle(fd);
    benchmark::DoNotOptimize(unit.Pixels);
  }
  if (unit.Pixels == nullptr || std::memcmp(unit.Pixels, p->pixels.data(), p->pixels.size()) != 0)
    state.SkipWithError("BC record did not load its pixels");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p->pixels.size()));
}

// The output still lacks the left-delta step, so it is not compared with the pixels here;
// BM_TX0_LoadImage checks the complete result.
void BM_TX0_DecodeOnly(benchmark::State& state, const Picture* p) {
  std::vector<uint8_t> out(p->pixels.size() + 1024);
  for (auto _ : state) {
    benchmark::DoNotOptimize(DecodeTX0(p->tx0.data(), p->tx0.size(), out.data(), out.size()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p->pixels.size()));
}

void BM_LZ4_DecompressSafe(benchmark::State& state, const Picture* p) {
  std::vector<uint8_t> out(p->pixels.size());
  for (auto _ : state) {
    const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(p->lz4.data()), reinterpret_cast<char*>(out.data()),
                                      int(p->lz4.size()), int(out.size()));
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  // The return value is not tested in the loop; a failed or short decode shows up here as
  // different bytes.
  if (out != p->pixels) state.SkipWithError("LZ4 round trip differs");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p->pixels.size()));
}

void BM_Zlib_Inflate(benchmark::State& state, const Picture* p) {
  std::vector<uint8_t> out(p->pixels.size());
  for (auto _ : state) {
    // uncompress overwrites n with the length it produced, so the capacity is set again for each
    // iteration.
    uLongf n = uLongf(out.size());
    benchmark::DoNotOptimize(uncompress(out.data(), &n, p->zlib.data(), uLong(p->zlib.size())));
    benchmark::ClobberMemory();
  }
  if (out != p->pixels) state.SkipWithError("zlib round trip differs");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p->pixels.size()));
}

void BM_JPEG_LoadImage(benchmark::State& state, const Picture* p) {
  TDIBUnit unit;
  int fd = p->jpeg_fd;
  for (auto _ : state) {
    platform::file_seek(fd, 0, SEEK_SET);
    unit.LoadFromHandleSized(fd, uint32_t(p->jpeg.size()));
    benchmark::DoNotOptimize(unit.Pixels);
  }
  // JPEG is lossy, so the pixels cannot be compared exactly and only the dimensions are checked.
  if (unit.Width != kWidth || unit.Height != kHeight) state.SkipWithError("JPEG did not load");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p->pixels.size()));
}

// Used both to register a benchmark and to look up its result, so the two names agree, as in
// "BM_TX0_LoadImage/painted".
std::string name_of(const char* what, const Picture& p) { return std::string(what) + "/" + p.name; }

}  // namespace

int main(int argc, char** argv) {
  bench::Initialize(&argc, argv);
  for (const Picture& p : pictures()) {
    benchmark::RegisterBenchmark(name_of("BM_TX0_DecodeOnly", p).c_str(), BM_TX0_DecodeOnly, &p);
    benchmark::RegisterBenchmark(name_of("BM_TX0_LoadImage", p).c_str(), BM_TX0_LoadImage, &p);
    benchmark::RegisterBenchmark(name_of("BM_LZ4_DecompressSafe", p).c_str(), BM_LZ4_DecompressSafe, &p);
    benchmark::RegisterBenchmark(name_of("BM_Zlib_Inflate", p).c_str(), BM_Zlib_Inflate, &p);
    if (p.jpeg_fd >= 0) benchmark::RegisterBenchmark(name_of("BM_JPEG_LoadImage", p).c_str(), BM_JPEG_LoadImage, &p);
  }
  bench::MedianReporter r;
  benchmark::RunSpecifiedBenchmarks(&r);

  std::printf("\nmedians of the repetitions; sizes in %% of the %zu pixel bytes\n", pictures()[0].pixels.size());
  for (const Picture& p : pictures()) {
    const double raw = double(p.pixels.size());
    std::printf("%s: TX0 %.1f%%, LZ4 %.1f%%, zlib %.1f%%", p.name, 100 * p.tx0.size() / raw, 100 * p.lz4.size() / raw,
                100 * p.zlib.size() / raw);
    if (!p.jpeg.empty()) std::printf(", JPEG %.1f%%", 100 * p.jpeg.size() / raw);
    std::printf("\n");
    // Equal bytes out: the ratio of speeds is the inverse ratio of times.
    const double decode = r.Real(name_of("BM_TX0_DecodeOnly", p)), load = r.Real(name_of("BM_TX0_LoadImage", p));
    const double lz4 = r.Real(name_of("BM_LZ4_DecompressSafe", p)), zlib = r.Real(name_of("BM_Zlib_Inflate", p));
    // The ratios need all four times above zero; otherwise only the sizes are printed for this
    // picture.
    if (decode <= 0 || load <= 0 || lz4 <= 0 || zlib <= 0) continue;
    // Times are in nanoseconds and a MB is 2^20 bytes: 1,440,000 bytes in 1,000,000 ns come to
    // about 1373 MB/s.
    bench::PrintFigure(std::string("  TX0 decode alone, ") + p.name, raw / decode * 1e9 / (1 << 20), " MB/s");
    bench::PrintFigure(std::string("  TX0 whole load, ") + p.name, raw / load * 1e9 / (1 << 20), " MB/s");
    // A goal of 0 means that the ratio is only reported, as it is for pictures to which the goals
    // do not apply.
    auto line = [&](const std::string& what, double ratio, double goal) {
      if (p.goal && goal > 0)
        bench::PrintGoal("  " + what, ratio, "x", false, goal);
      else
        bench::PrintFigure("  " + what, ratio, "x");
    };
    line("TX0 decode alone / LZ4 safe decode", lz4 / decode, 0);
    line("TX0 decode alone / zlib inflate", zlib / decode, 0);
    // Time of the anchor over time of the load: 1 ms for LZ4 against 2 ms for the load gives 0.5x,
    // the bound of the goal.
    line("TX0 whole load / LZ4 safe decode", lz4 / load, 0.5);
    line("TX0 whole load / zlib inflate", zlib / load, 3.0);
  }
  benchmark::Shutdown();
  return 0;
}
