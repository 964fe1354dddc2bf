/*
 * Stands in for a sound output by handing the started device's source to the system object, where
 * Pull drains it on request. The devices hold no samples and share the system's one source and its
 * counters, so the system must outlive them.
 */
#include "platform/testing/fake_movie_audio.h"

#include <utility>

namespace platform {

namespace {

class FakeMovieAudio : public MovieAudioDevice {
 public:
  explicit FakeMovieAudio(FakeMovieAudioSystem& sys) : sys_(sys) { ++sys_.live_devices; }
  ~FakeMovieAudio() override {
    Stop();
    --sys_.live_devices;
  }
  bool Start(PcmPull pull) override {
    // A restart counts as a stop first, and a start that fails still leaves the earlier output
    // stopped.
    Stop();
    if (sys_.fail_start) return false;
    ++sys_.starts;
    sys_.pull = std::move(pull);
    running_ = true;
    return true;
  }
  void Stop() override {
    if (!running_) return;
    running_ = false;
    ++sys_.stops;
    sys_.pull = nullptr;
  }

 private:
  FakeMovieAudioSystem& sys_;
  bool running_ = false;
};

}  // namespace

std::vector<int16_t> FakeMovieAudioSystem::Pull(size_t frames) {
  std::vector<int16_t> out(frames * 2);
  size_t done = 0;
  // A source may give fewer frames than asked, so it is called until the request is met or it
  // returns 0. The result is then cut to the frames received, two samples each.
  while (pull && done < frames) {
    size_t n = pull(out.data() + done * 2, frames - done);
    if (n == 0) break;
    done += n;
  }
  out.resize(done * 2);
  return out;
}

std::unique_ptr<MovieAudioDevice> FakeMovieAudioSystem::Open() {
  if (fail_open) return nullptr;
  return std::make_unique<FakeMovieAudio>(*this);
}

}  // namespace platform
