// The movie's OpenAL output on the null backend (ALSOFT_DRIVERS=null), beside a context
// that stands for the sound library's.
#include <gtest/gtest.h>

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "platform/movie_audio.h"
#include "platform/testing/fake_movie_audio.h"

using namespace platform;

namespace {

// What the pull callback saw on the device's thread.
struct Probe {
  // Guards the fields below while a device's thread may be pulling. The tests touch pulls and
  // frames_left without it only before Start or after Stop, when no pull is running.
  std::mutex m;
  std::condition_variable cv;
  int pulls = 0;
  ALCcontext* thread_context = nullptr;
  ALCcontext* process_context = nullptr;
  size_t frames_left = 0;  // 0 means endless

  // The callback holds a bare pointer to this probe, so the device must be stopped or destroyed
  // before the probe goes out of scope.
  PcmPull Pull() {
    return [this](int16_t* out, size_t n) {
      std::lock_guard<std::mutex> lk(m);
      thread_context = alcGetThreadContext();
      process_context = alcGetCurrentContext();
      if (frames_left) {
        n = std::min(n, frames_left);
        frames_left -= n;
      }
      // A frame is one left and one right sample, so n frames fill n * 2 values; the 8000 peak
      // stays well inside int16_t.
      for (size_t i = 0; i < n * 2; ++i) out[i] = int16_t(std::sin(double(i) * 0.05) * 8000);
      ++pulls;
      cv.notify_all();
      return n;
    };
  }
  // Waits (bounded) until the thread has pulled at least n times.
  bool WaitForPulls(int n) {
    // The count is tested under the lock before sleeping, so pulls made before the call are not
    // missed. It also runs on across restarts of the device.
    std::unique_lock<std::mutex> lk(m);
    return cv.wait_for(lk, std::chrono::seconds(10), [&] { return pulls >= n; });
  }
};

// The sound library's side: its own device and a context made current process-wide,
// playing a looping buffer.
class LibraryContext {
 public:
  LibraryContext() {
    device_ = alcOpenDevice(nullptr);
    if (!device_) return;
    context_ = alcCreateContext(device_, nullptr);
    // Must precede the al calls below, which act on the current context.
    alcMakeContextCurrent(context_);
    alGenSources(1, &source_);
    alGenBuffers(1, &buffer_);
    // One second of stereo at a constant level: 88200 samples, passed on as 176400 bytes.
    std::vector<int16_t> pcm(44100 * 2, 1000);
    alBufferData(buffer_, AL_FORMAT_STEREO16, pcm.data(), ALsizei(pcm.size() * 2), 44100);
    alSourcei(source_, AL_BUFFER, ALint(buffer_));
    alSourcei(source_, AL_LOOPING, AL_TRUE);
    alSourcePlay(source_);
  }
  // The order matters: a buffer still attached to a source cannot be deleted, both deletions need
  // the context current, and a device cannot be closed while it has a context.
  ~LibraryContext() {
    if (!context_) return;
    alDeleteSources(1, &source_);
    alDeleteBuffers(1, &buffer_);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
  }
  ALCcontext* context() const { return context_; }
  // Still current here, still playing, and still taking new objects without an error.
  void ExpectWorking() const {
    EXPECT_EQ(alcGetCurrentContext(), context_);
    ALint state = 0;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
    ALuint s = 0;
    alGenSources(1, &s);
    // AL keeps an error until it is read, so this also catches an earlier stray call that failed
    // on the library's context.
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_TRUE(alIsSource(s));
    alDeleteSources(1, &s);
  }

 private:
  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  ALuint source_ = 0, buffer_ = 0;
};

TEST(OpenAlMovieAudio, PlaysOnItsOwnThreadContextAndLeavesTheLibrarysContextAlone) {
  LibraryContext library;
  ASSERT_NE(library.context(), nullptr) << "the null backend is not available";
  library.ExpectWorking();

  OpenAlMovieAudioSystem system;
  auto device = system.Open();
  ASSERT_NE(device, nullptr);
  Probe probe;
  ASSERT_TRUE(device->Start(probe.Pull()));
  ASSERT_TRUE(probe.WaitForPulls(6)) << "the thread keeps asking for sound";
  {
    std::lock_guard<std::mutex> lk(probe.m);
    EXPECT_NE(probe.thread_context, nullptr);
    EXPECT_NE(probe.thread_context, library.context()) << "the movie has a context of its own";
    // alcGetCurrentContext prefers the calling thread's own context to the process-wide one, so on
    // the movie's thread both queries must agree.
    EXPECT_EQ(probe.process_context, probe.thread_context) << "and it is current on its thread";
  }
  library.ExpectWorking();  // during the movie

  device->Stop();
  int pulls = probe.pulls;
  device->Stop();  // a second stop does nothing
  EXPECT_EQ(probe.pulls, pulls);
  library.ExpectWorking();
  device.reset();
  library.ExpectWorking();  // after the movie
}

TEST(OpenAlMovieAudio, ASoundThatEndsWaitsForStopAndCanStartAgain) {
  OpenAlMovieAudioSystem system;
  auto device = system.Open();
  ASSERT_NE(device, nullptr);
  Probe probe;
  probe.frames_left = 1000;  // less than one buffer
  ASSERT_TRUE(device->Start(probe.Pull()));
  ASSERT_TRUE(probe.WaitForPulls(1));
  device->Stop();
  // Endless again, so that the pulls after the restart can bring the running total to 3.
  probe.frames_left = 0;
  ASSERT_TRUE(device->Start(probe.Pull()));
  ASSERT_TRUE(probe.WaitForPulls(3));
  device.reset();  // stops and joins by itself
  // No library context exists in this test, so one found here could only have come from the movie.
  EXPECT_EQ(alcGetCurrentContext(), nullptr) << "nothing was made current for the process";
}

TEST(FakeMovieAudio, RecordsStartsAndStopsAndHandsOverTheSound) {
  FakeMovieAudioSystem fake;
  auto device = fake.Open();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(fake.live_devices, 1);
  size_t left = 5;
  ASSERT_TRUE(device->Start([&](int16_t* out, size_t n) {
    n = std::min(n, left);
    left -= n;
    for (size_t i = 0; i < n * 2; ++i) out[i] = int16_t(i);
    return n;
  }));
  // Eight frames are asked for and five are left: 5 * 2 channels = 10 samples.
  EXPECT_EQ(fake.Pull(8).size(), 10u) << "the pull stops at the end of the sound";
  device->Stop();
  device->Stop();
  EXPECT_EQ(fake.starts, 1);
  EXPECT_EQ(fake.stops, 1);
  EXPECT_TRUE(fake.Pull(8).empty());
  fake.fail_start = true;
  EXPECT_FALSE(device->Start([](int16_t*, size_t) { return size_t(0); }));
  device.reset();
  EXPECT_EQ(fake.live_devices, 0);
  fake.fail_open = true;
  EXPECT_EQ(fake.Open(), nullptr);
}

}  // namespace
