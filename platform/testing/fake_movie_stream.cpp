/*
 * Plays a scripted movie stream and logs the calls made to it. Set-up steps go through Pass, which
 * writes the step's name and fails the one chosen in fail_at. After Run, each Update takes the
 * next scripted answer and may paint the sample surface. Log, script position and counters live in
 * the system object, which must outlive its streams.
 */
#include "platform/testing/fake_movie_stream.h"

namespace platform {

namespace {

using Step = FakeMovieStreamSystem::Step;

class FakeMovieStream : public MovieStream {
 public:
  explicit FakeMovieStream(FakeMovieStreamSystem& sys) : sys_(sys) { ++sys_.live_streams; }
  ~FakeMovieStream() override {
    // A stream destroyed while running logs "Stop" and then "Release".
    Stop();
    sys_.calls.push_back("Release");
    --sys_.live_streams;
  }

  bool Initialize() override { return Pass(Step::Initialize, "Initialize"); }
  bool AddVideo(Presenter* presenter) override {
    presenter_ = presenter;
    // Pass comes first so that the step is logged even when the presenter is null.
    return Pass(Step::AddVideo, "AddVideo") && presenter;
  }
  bool AddAudio() override { return Pass(Step::AddAudio, "AddAudio"); }
  bool OpenFile(const std::string& program_path) override {
    sys_.opened_path = program_path;
    return Pass(Step::OpenFile, "OpenFile");
  }
  bool FindVideoStream() override { return Pass(Step::FindVideoStream, "FindVideoStream"); }
  bool OpenVideoDecoder() override { return Pass(Step::OpenVideoDecoder, "OpenVideoDecoder"); }
  bool CreateSample() override { return Pass(Step::CreateSample, "CreateSample"); }
  PresentSurface* SampleSurface(Rect& rect) override {
    if (!Pass(Step::SampleSurface, "SampleSurface")) return nullptr;
    // The surface is made on the first successful call and reused; the stream owns it and callers
    // get a plain pointer.
    if (!surface_) {
      if (!presenter_) return nullptr;
      surface_ = presenter_->CreateSurface(sys_.width, sys_.height);
      // The presenter is used once and forgotten, so after a failed creation later calls return
      // null until AddVideo supplies one again.
      presenter_ = nullptr;
      if (!surface_) return nullptr;
    }
    rect = {0, 0, sys_.width, sys_.height};
    return surface_.get();
  }

  bool SeekToStart() override {
    sys_.calls.push_back("SeekToStart");
    return !sys_.fail_seek;
  }
  bool Run() override {
    sys_.calls.push_back("Run");
    if (sys_.fail_run) return false;
    running_ = true;
    return true;
  }
  void Stop() override {
    if (!running_) return;
    sys_.calls.push_back("Stop");
    running_ = false;
  }
  SampleUpdate Update() override {
    // Updates while stopped use up no script entry.
    if (!running_) return SampleUpdate::Pending;
    // The position belongs to the system, so a second stream carries on where the first left off;
    // past the script's end each answer is EndOfStream.
    size_t i = sys_.updates++;
    SampleUpdate r = i < sys_.script.size() ? sys_.script[i] : SampleUpdate::EndOfStream;
    // Colours repeat per stream: with three colours the fourth painted frame takes the first
    // again. The count advances only when a frame is painted.
    if (r == SampleUpdate::NewFrame && surface_ && !sys_.colours.empty())
      surface_->ColorFill(nullptr, sys_.colours[frames_++ % sys_.colours.size()]);
    return r;
  }

 private:
  bool Pass(Step step, const char* name) {
    sys_.calls.push_back(name);
    return sys_.fail_at != step;
  }

  FakeMovieStreamSystem& sys_;
  Presenter* presenter_ = nullptr;
  std::unique_ptr<PresentSurface> surface_;
  bool running_ = false;
  size_t frames_ = 0;
};

}  // namespace

std::unique_ptr<MovieStream> FakeMovieStreamSystem::Create() {
  if (fail_at == Step::Create) return nullptr;
  ++created_streams;
  return std::make_unique<FakeMovieStream>(*this);
}

}  // namespace platform
