// One movie frame at 800 x 600 as a share of the 33 ms game frame: the stream's Update
// (decode and conversion to B, G, R), the compositor's whole step (Update and the copy to
// the window's target), and that copy alone; medians of the repetitions.
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "bench/bench_report.h"
#include "engine/presentation/compositor/dib_box.h"
#include "platform/clock.h"
#include "platform/movie_audio.h"
#include "platform/movie_stream.h"
#include "platform/presenter.h"
#include "tools/formats/movie_writer.h"
#include "platform/headless/manual_clock.h"
#include "platform/headless/memory_window.h"
#include "platform/testing/fake_movie_audio.h"

namespace {

constexpr double kFrameSeconds = 0.033;

// Two seconds at 30 frames a second and 4 Mbit/s, with detail that moves on every frame, as
// an opening movie has. Made once per run in a directory that goes with the program.
class BenchMovie {
 public:
  BenchMovie() {
    char dir[] = "/tmp/gkeso-bench-XXXXXX";
    if (::mkdtemp(dir)) dir_ = dir;
    path_ = (dir_.empty() ? std::string("/tmp") : dir_) + "/op.mpg";
    tools::MovieParams params;
    params.width = 800;
    params.height = 600;
    params.fps = 30;
    params.frames = 60;
    params.bit_rate = 4000000;
    params.draw = [](int k, uint8_t* bgr, int stride) {
      for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
          uint8_t* p = bgr + y * stride + x * 3;
          p[0] = uint8_t(x + k * 4);
          p[1] = uint8_t(y * 2 - k * 3);
          p[2] = uint8_t(((x ^ y) & 0x3F) + k);
        }
    };
    tools::WriteMpegMovie(path_, params);
  }
  ~BenchMovie() {
    ::unlink(path_.c_str());
    if (!dir_.empty()) ::rmdir(dir_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string dir_, path_;
};

const std::string& movie_path() {
  static BenchMovie movie;
  return movie.path();
}

double now_seconds() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Times one iteration's work by hand, so that the report's time is that work alone, and
// keeps the total for the share of the frame.
template <class F>
void timed(benchmark::State& state, double& total, F&& work) {
  double t0 = now_seconds();
  work();
  double t = now_seconds() - t0;
  total += t;
  state.SetIterationTime(t);
}

void report_share(benchmark::State& state, double total) {
  if (state.iterations() > 0)
    state.counters["pct_of_33ms_frame"] = 100.0 * total / double(state.iterations()) / kFrameSeconds;
}

void BM_MovieUpdate800x600(benchmark::State& state) {
  platform::ManualClock clock;
  platform::ScopedClock installed(&clock);
  platform::FakeMovieAudioSystem audio;  // the sound runs on a thread of its own, not in Update
  platform::ScopedMovieAudioSystem installed_audio(&audio);
  platform::SoftwarePresenter presenter;
  auto stream = platform::FfmpegMovieStreamSystem().Create();
  platform::Rect rect;
  if (!stream->Initialize() || !stream->AddVideo(&presenter) || !stream->AddAudio() ||
      !stream->OpenFile(movie_path()) || !stream->FindVideoStream() || !stream->OpenVideoDecoder() ||
      !stream->CreateSample() || !stream->SampleSurface(rect) || !stream->SeekToStart() || !stream->Run()) {
    state.SkipWithError("the movie does not open");
    return;
  }
  int64_t frames = 0;
  double total = 0;
  for (auto _ : state) {
    platform::SampleUpdate r = platform::SampleUpdate::Pending;
    timed(state, total, [&] { r = stream->Update(); });
    if (r == platform::SampleUpdate::NewFrame) ++frames;
    if (r == platform::SampleUpdate::EndOfStream || r == platform::SampleUpdate::Failed) stream->SeekToStart();
    clock.Advance(33);
  }
  state.counters["new_frame_share"] = double(frames) / double(state.iterations());
  report_share(state, total);
}
BENCHMARK(BM_MovieUpdate800x600)->Unit(benchmark::kMillisecond)->UseManualTime();

// The compositor's whole movie step: Update, then the sample onto the window's target.
void BM_UpdateMovie800x600(benchmark::State& state) {
  platform::ManualClock clock;
  platform::ScopedClock installed(&clock);
  platform::FakeMovieAudioSystem audio;
  platform::ScopedMovieAudioSystem installed_audio(&audio);
  platform::MemoryWindow window(800, 600, 100, 100);
  TDIBBox box;
  box.CreateScreen(800, 600);
  auto start = [&] {
    box.InitDirectDraw(&window, 800, 600);
    if (box.OpenMovie(movie_path())) box.PlayMovie();
    return box.MoviePlaying;
  };
  if (!start()) {
    state.SkipWithError("the movie does not open");
    return;
  }
  double total = 0;
  for (auto _ : state) {
    timed(state, total, [&] { box.UpdateMovie(); });
    if (!box.MoviePlaying && !start()) {
      state.SkipWithError("the movie does not open again");
      return;
    }
    clock.Advance(33);
  }
  report_share(state, total);
}
BENCHMARK(BM_UpdateMovie800x600)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_MovieBlitToWindow(benchmark::State& state) {
  platform::MemoryWindow window(800, 600, 100, 100);
  platform::SoftwarePresenter presenter;
  presenter.SetCooperativeLevel(&window);
  auto primary = presenter.CreatePrimarySurface();
  auto clipper = presenter.CreateClipper();
  clipper->SetWindow(&window);
  primary->SetClipper(clipper.get());
  auto sample = presenter.CreateSurface(int32_t(state.range(0)), int32_t(state.range(1)));
  platform::Rect dest{100, 100, 900, 700};
  double total = 0;
  for (auto _ : state) timed(state, total, [&] { benchmark::DoNotOptimize(primary->Blt(&dest, *sample, nullptr)); });
  report_share(state, total);
}
// The movie's own size, and a smaller movie scaled up.
BENCHMARK(BM_MovieBlitToWindow)->Args({800, 600})->Args({640, 480})->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  bench::Initialize(&argc, argv);
  bench::MedianReporter r;
  benchmark::RunSpecifiedBenchmarks(&r);
  std::printf("\nshare of the 33 ms frame (medians of the repetitions)\n");
  for (const char* name : {"BM_MovieUpdate800x600", "BM_UpdateMovie800x600", "BM_MovieBlitToWindow/800/600",
                           "BM_MovieBlitToWindow/640/480"})
    if (r.Has(name)) bench::PrintFigure(name, r.Counter(name, "pct_of_33ms_frame"), "%");
  benchmark::Shutdown();
  return 0;
}
