// The compositor's blits on full-screen data, each beside its anchor in the same run.
//
// Row copies: every path that copies whole rows (the opaque draw, the row rotation of the
// wave, the rectangle copy of the strip wipes, the save-under grab, the masked copy
// without a mask and the scaled draw at its own size), with pictures 799 and 800 pixels
// wide at x = 0 to 3 and rotations of 1 to 4 pixels, beside memcpy of the same byte count
// between page-aligned buffers (goal: at most 1.5 times).
//
// The alpha blit of a 32-bit picture onto the 24-bit screen beside pixman's OVER of the same
// picture onto x8r8g8b8, pixman's fastest destination, for four kinds of alpha: random
// values, a sprite (mostly clear and opaque runs, soft edges), all clear and all opaque
// (goal: at most 1.0 times).
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "engine/presentation/compositor/dib_box.h"

namespace {

constexpr int kW = 800, kH = 600;

void noise(TDIBUnit& u, uint32_t seed) {
  std::mt19937 rng(seed);
  for (size_t i = 0; i < size_t(u.Stride) * size_t(u.Height); ++i) u.Pixels[i] = uint8_t(rng());
}

enum AlphaKind { kRandom, kSprite, kClear, kOpaque };
const char* const kAlphaNames[] = {"random", "sprite", "clear", "opaque"};

// Colour noise under the alpha of its kind. The sprite is a few overlapping discs with
// edges two pixels soft on a clear ground, the way character pictures are made.
void paint_alpha(TDIBUnit& u, AlphaKind kind) {
  noise(u, 11);
  std::mt19937 rng(5);
  const double discs[][3] = {{400, 330, 230}, {300, 150, 90}, {520, 160, 80}, {150, 480, 60}};
  for (int y = 0; y < u.Height; ++y)
    for (int x = 0; x < u.Width; ++x) {
      uint8_t& a = TDIBBox::PixelAddress(&u, x, y)[3];
      switch (kind) {
        case kRandom: a = uint8_t(rng()); break;
        case kClear: a = 0; break;
        case kOpaque: a = 255; break;
        case kSprite: {
          double inside = 0;
          for (const auto& d : discs) inside = std::max(inside, d[2] - std::hypot(x - d[0], y - d[1]));
          a = uint8_t(std::clamp(inside * 127.5 + 127.5, 0.0, 255.0));
          break;
        }
      }
    }
}

struct Scene {
  std::unique_ptr<TDIBBox> box = std::make_unique<TDIBBox>();
  TDIBUnit wide, narrow, back, grab_wide, grab_narrow, mask_wide, mask_narrow;
  TDIBUnit alpha[4];
  uint8_t* anchor_src = nullptr;
  uint8_t* anchor_dst = nullptr;
  uint32_t* pixman_dst = nullptr;
  Scene() {
    box->CreateScreen(kW, kH);
    wide.Create(kW, kH, 24);
    narrow.Create(kW - 1, kH, 24);
    back.Create(kW, kH, 24);
    grab_wide.Create(kW, kH, 24);
    grab_narrow.Create(kW - 1, kH, 24);
    mask_wide.Create(kW, kH, 24);
    mask_narrow.Create(kW - 1, kH, 24);
    noise(wide, 1), noise(narrow, 2), noise(back, 3), noise(*box->Screen, 4);
    for (int k = 0; k < 4; ++k) {
      alpha[k].Create(kW, kH, 32);
      paint_alpha(alpha[k], AlphaKind(k));
    }
    const size_t bytes = size_t(kW) * kH * 4;
    anchor_src = static_cast<uint8_t*>(std::aligned_alloc(4096, bytes));
    anchor_dst = static_cast<uint8_t*>(std::aligned_alloc(4096, bytes));
    pixman_dst = static_cast<uint32_t*>(std::aligned_alloc(4096, bytes));
    std::memset(anchor_src, 1, bytes), std::memset(anchor_dst, 2, bytes);
    std::memcpy(pixman_dst, box->Screen->Pixels, size_t(box->Screen->Stride) * kH);
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

// ---- Row copies -----------------------------------------------------------------------

void BM_Memcpy(benchmark::State& state) {
  Scene& s = scene();
  const size_t bytes = size_t(state.range(0));
  for (auto _ : state) {
    std::memcpy(s.anchor_dst, s.anchor_src, bytes);
    benchmark::ClobberMemory();
  }
}

enum RowPath { kDraw, kCopyRect, kGrab, kMasked, kScaled };
const char* const kRowPathNames[] = {"opaque draw", "rectangle copy", "save-under grab", "unmasked copy",
                                     "scaled draw 1:1"};

// The bytes a path copies for a picture of width w at x: the columns left on the screen.
size_t row_bytes(int w, int x) { return size_t(std::min(w, kW - x)) * 3 * kH; }

void BM_RowPath(benchmark::State& state, RowPath path, int w, int x) {
  Scene& s = scene();
  TDIBUnit* picture = w == kW ? &s.wide : &s.narrow;
  TDIBUnit* grab = w == kW ? &s.grab_wide : &s.grab_narrow;
  TDIBUnit* mask = w == kW ? &s.mask_wide : &s.mask_narrow;
  TDIBBox& box = *s.box;
  for (auto _ : state) {
    switch (path) {
      case kDraw: box.Draw(nullptr, picture, x, 0); break;
      case kCopyRect: box.CopyRect(nullptr, x, 0, picture, TRect{0, 0, w, kH}); break;
      case kGrab: box.GrabRect(grab, nullptr, TRect{x, 0, 0, 0}); break;
      case kMasked: box.CopyMasked(nullptr, &s.back, mask, x, 0); break;
      case kScaled: box.DrawScaled(nullptr, picture, x, 0, w, kH); break;
    }
    benchmark::ClobberMemory();
  }
}

// Every row of the screen rotated by the same few pixels, as the wave's first frames do.
void BM_ShiftRows(benchmark::State& state) {
  Scene& s = scene();
  const int32_t offset = int32_t(state.range(0));
  for (auto _ : state) {
    for (int y = kH - 1; y >= 0; --y) s.box->ShiftRow(&s.back, &s.wide, y, offset);
    benchmark::ClobberMemory();
  }
}

// ---- Alpha blit -----------------------------------------------------------------------

void BM_AlphaBlit(benchmark::State& state) {
  Scene& s = scene();
  TDIBUnit* picture = &s.alpha[state.range(0)];
  for (auto _ : state) {
    s.box->Draw(nullptr, picture, 0, 0);
    benchmark::ClobberMemory();
  }
}

void BM_PixmanOver(benchmark::State& state) {
  Scene& s = scene();
  TDIBUnit& picture = s.alpha[state.range(0)];
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, reinterpret_cast<uint32_t*>(picture.Pixels),
                                                 picture.Stride);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, s.pixman_dst, kW * 4);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
}

std::string row_name(RowPath path, int w, int x) {
  return "BM_Row/" + std::string(kRowPathNames[path]) + "/" + std::to_string(w) + "px/x" + std::to_string(x);
}

}  // namespace

int main(int argc, char** argv) {
  bench::Initialize(&argc, argv);
  std::vector<size_t> anchors;
  struct RowCase {
    RowPath path;
    int w, x;
  };
  std::vector<RowCase> row_cases;
  for (RowPath path : {kDraw, kCopyRect, kGrab, kMasked, kScaled})
    for (int w : {kW - 1, kW})
      for (int x = 0; x < 4; ++x) {
        // The other paths take the narrower picture only: the wide one adds nothing new.
        if (path != kDraw && w == kW) continue;
        row_cases.push_back({path, w, x});
        anchors.push_back(row_bytes(w, x));
      }
  std::sort(anchors.begin(), anchors.end());
  anchors.erase(std::unique(anchors.begin(), anchors.end()), anchors.end());
  for (size_t bytes : anchors) benchmark::RegisterBenchmark("BM_Memcpy", BM_Memcpy)->Arg(int64_t(bytes));
  for (const RowCase& c : row_cases)
    benchmark::RegisterBenchmark(row_name(c.path, c.w, c.x).c_str(), BM_RowPath, c.path, c.w, c.x);
  benchmark::RegisterBenchmark("BM_ShiftRows", BM_ShiftRows)->DenseRange(1, 4);
  benchmark::RegisterBenchmark("BM_AlphaBlit", BM_AlphaBlit)->DenseRange(0, 3);
  benchmark::RegisterBenchmark("BM_PixmanOver", BM_PixmanOver)->DenseRange(0, 3);

  bench::MedianReporter r;
  benchmark::RunSpecifiedBenchmarks(&r);

  std::printf("\nvector level %d; medians of the repetitions\n", blit_rows_detail::vector_level());
  auto memcpy_of = [&](size_t bytes) { return r.Real("BM_Memcpy/" + std::to_string(bytes)); };
  double worst_row = 0;
  auto row_ratio = [&](const std::string& name, const std::string& what, size_t bytes) {
    if (!r.Has(name) || memcpy_of(bytes) <= 0) return;
    const double ratio = r.Real(name) / memcpy_of(bytes);
    worst_row = std::max(worst_row, ratio);
    bench::PrintGoal(what + " / memcpy", ratio, "x", true, 1.5);
  };
  for (const RowCase& c : row_cases)
    row_ratio(row_name(c.path, c.w, c.x),
              std::string(kRowPathNames[c.path]) + ", " + std::to_string(c.w) + " px at x = " + std::to_string(c.x),
              row_bytes(c.w, c.x));
  for (int o = 1; o <= 4; ++o)
    row_ratio("BM_ShiftRows/" + std::to_string(o), "rows rotated by " + std::to_string(o) + " px", row_bytes(kW, 0));
  bench::PrintGoal("row copies, slowest / memcpy", worst_row, "x", true, 1.5);

  double worst_alpha = 0;
  for (int k = 0; k < 4; ++k) {
    const std::string a = "BM_AlphaBlit/" + std::to_string(k), p = "BM_PixmanOver/" + std::to_string(k);
    if (!r.Has(a) || r.Real(p) <= 0) continue;
    const double ratio = r.Real(a) / r.Real(p);
    worst_alpha = std::max(worst_alpha, ratio);
    bench::PrintGoal(std::string("alpha blit, ") + kAlphaNames[k] + " alpha / pixman OVER x8r8g8b8", ratio, "x", true,
                     1.0);
  }
  bench::PrintGoal("alpha blit, slowest / pixman OVER x8r8g8b8", worst_alpha, "x", true, 1.0);
  if (r.Has("BM_AlphaBlit/2") && memcpy_of(row_bytes(kW, 0)) > 0)
    bench::PrintFigure("alpha blit, all clear / memcpy of the screen", r.Real("BM_AlphaBlit/2") / memcpy_of(row_bytes(kW, 0)),
                       "x");
  benchmark::Shutdown();
  return 0;
}
