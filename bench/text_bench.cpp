// A full page of the message window (4 lines of 25 characters) with the installed fonts,
// drawn from a warm glyph cache and without one (every glyph rendered again), with shadow
// and with outline. Time is one page; the frame is 33 ms. Goal: a page of 100 glyphs that no
// cache holds within 2 ms.
#include <cstdio>

#include "bench/bench_report.h"

#include "engine/presentation/compositor/dib_box.h"

namespace {

// 100 different double-byte characters, 25 a line.
const char* const kLines[4] = {
    "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつ",
    "かぬ。何でも薄暗いじめじめした所でニャーニャー泣いていた事だ",
    "けは記憶している。吾輩はここで始めて人間というものを見た。し",
    "かもあとで聞くとそれは書生という人間中で一番獰悪な種族であっ",
};

struct Page {
  TDIBBox box;
  tagTXTLAYOUT* layout = nullptr;
  explicit Page(bool cached) {
    box.CreateScreen(800, 600);
    box.BoxFont->Name = "ＭＳ ゴシック";
    box.BoxFont->Height = -28;
    box.SetFontCache(1024);
    layout = box.NewTextLayout();
    layout->Font->Name = "ＭＳ ゴシック";
    layout->Font->Height = -24;
    layout->X = 12, layout->Y = 476, layout->Columns = 25, layout->Rows = 4;
    layout->CharSpacing = 1, layout->LineSpacing = 4, layout->ShadowColor = 14, layout->OutlineColor = 8;
    box.UpdateLayoutRect(layout);
    if (cached) box.AttachFontCache(layout, 1024);
    box.GlyphOutlines = box.ProbeGlyphOutline();
  }
  void Draw() {
    for (int line = 0; line < 4; ++line) {
      box.BeginText(layout, line, kLines[line]);
      box.DrawLayoutText(nullptr, layout);
    }
  }
};

void run(benchmark::State& state, bool cached, bool two_colour) {
  Page page(cached);
  page.box.TwoColourGlyphs = two_colour;
  page.Draw();  // warms the cache
  for (auto _ : state) {
    page.Draw();
    benchmark::ClobberMemory();
  }
}

void BM_PageCachedShadow(benchmark::State& s) { run(s, true, false); }
void BM_PageCachedOutline(benchmark::State& s) { run(s, true, true); }
void BM_PageUncached(benchmark::State& s) { run(s, false, false); }

BENCHMARK(BM_PageCachedShadow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageCachedOutline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageUncached)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  bench::Initialize(&argc, argv);
  bench::MedianReporter r;
  benchmark::RunSpecifiedBenchmarks(&r);
  std::printf("\nmedians of the repetitions\n");
  if (r.Has("BM_PageCachedShadow")) bench::PrintFigure("page from the glyph cache, shadowed", r.Real("BM_PageCachedShadow") / 1000, " ms");
  if (r.Has("BM_PageCachedOutline"))
    bench::PrintFigure("page from the glyph cache, outlined", r.Real("BM_PageCachedOutline") / 1000, " ms");
  if (r.Has("BM_PageUncached"))
    bench::PrintGoal("page of 100 glyphs that no cache holds", r.Real("BM_PageUncached") / 1000, " ms", true, 2.0);
  benchmark::Shutdown();
  return 0;
}
