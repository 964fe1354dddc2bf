// Random play, stop, fade, pause and volume calls against the stream and fade threads. Run
// under ThreadSanitizer by `make tsan`, and under AddressSanitizer by `make test`.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>

#include "sound/openal_device.h"
#include "tests/sound/sound_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/wave_writer.h"
#include "sound/testing/fake_audio_device.h"

using namespace sonaru;
using namespace sound_test;
using testing_support::TempDir;

namespace {

constexpr int kRate = 44100;

// The time a stress run may take before it counts as a hang. A run takes a few seconds, and
// under ThreadSanitizer some ten times as long.
constexpr std::chrono::seconds kWatchdogLimit{120};

// Ends the process when the work it guards has not finished within its time: threads that
// hang cannot be unwound, and the test runner's own timeout would come much later without
// saying what hung.
class Watchdog {
 public:
  explicit Watchdog(std::string what) : what_(std::move(what)), thread_([this] { Watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lk(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  void Watch() {
    std::unique_lock<std::mutex> lk(mutex_);
    if (cv_.wait_for(lk, kWatchdogLimit, [this] { return done_; })) return;
    std::fprintf(stderr, "FAILED: %s did not finish within %lld s: the sound library's threads hang\n",
                 what_.c_str(), static_cast<long long>(kWatchdogLimit.count()));
    std::fflush(stderr);
    std::_Exit(1);
  }

  std::string what_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

class Stress {
 public:
  explicit Stress(AudioDevice& device, int channels = 4) : device_(device), channels_(size_t(channels)) {
    dir_.Write("short.wav", tools::pcm_wave(kRate, 2, 16, pattern_pcm(kRate / 5, 2, 16, 1)));
    dir_.Write("long.wav", tools::pcm_wave(22050, 1, 8, pattern_pcm(3 * 22050, 1, 8, 2)));
    dir_.Write("music.ogg", encode_ogg(sine(kRate, 2, kRate, 330), 2, kRate));
    dir_.Write("adpcm.wav", sndfile_wave(SF_FORMAT_IMA_ADPCM, sine(kRate / 2, 1, 22050, 440), 1, 22050));
    files_ = {dir_.File("short.wav"), dir_.File("long.wav"), dir_.File("music.ogg"), dir_.File("adpcm.wav")};
    for (auto& ch : channels_) {
      ch = std::make_unique<SoundChannel>();
      ch->Attach(&device_, &owner_);
    }
  }

  // One random call on a random channel; false when the call was a pause for time to pass.
  bool Step(std::mt19937& rng) {
    SoundChannel& ch = *channels_[rng() % channels_.size()];
    switch (rng() % 8) {
      case 0:
      case 1:
        PlayAny(ch, rng, {0, 1, 2, 3, 99});
        return true;
      case 2:
        StopToIdle(ch);
        return true;
      case 3: {
        const int steps[] = {-50, -20, -5, 5, 30, 0};
        ch.StartFade(int(rng() % 120), int(rng() % 101), steps[rng() % 6]);
        return true;
      }
      case 4:
        // Pause and resume as the music does.
        if (!ch.IsPlaying()) return true;
        if (!ch.Paused) {
          ch.Pause();
        } else {
          ch.Resume();
        }
        return true;
      case 5:
        ch.SetVolume(int(rng() % 101));
        return true;
      default:
        return false;
    }
  }

  // One random call on a random channel, pauses and resumes of every channel among them, and
  // fades that reach level 0 at once, so that the fade thread's own stop meets the calls
  // that follow; false when the call was a pause for time to pass.
  bool StepWithPauses(std::mt19937& rng) {
    SoundChannel& ch = *channels_[rng() % channels_.size()];
    switch (rng() % 12) {
      case 0:
      case 1:
        PlayAny(ch, rng, {0, 1, 2, 99, 99});
        return true;
      case 2:
        StopToIdle(ch);
        return true;
      case 3: {
        const int steps[] = {-50, -20, 5, 30};
        ch.StartFade(int(rng() % 101), int(rng() % 101), steps[rng() % 4]);
        return true;
      }
      case 4:
        // Level 0 on the fade's first tick: its stop runs on the fade thread at once, beside
        // whatever this thread does next.
        ch.StartFade(100, 0, -100);
        if (rng() % 2) {
          std::this_thread::sleep_for(std::chrono::microseconds(rng() % 300));
          ch.Pause();
        }
        return true;
      case 5:
      case 6:
        ch.Pause();
        return true;
      case 7:
      case 8:
        ch.Resume();
        return true;
      case 9:
        // A quick pause and resume.
        ch.Pause();
        ch.Resume();
        return true;
      default:
        return false;
    }
  }

  void StopAll() {
    for (auto& ch : channels_) StopToIdle(*ch);
  }

 private:
  // One of the files, with one of the repeat counts.
  void PlayAny(SoundChannel& ch, std::mt19937& rng, std::initializer_list<int> repeats) {
    const std::string& file = files_[rng() % files_.size()];
    const int repeat = repeats.begin()[rng() % repeats.size()];
    EXPECT_EQ(play_sound(ch, file, 0, 0, repeat), 0);
  }
  static void StopToIdle(SoundChannel& ch) {
    ch.Stop();
    EXPECT_FALSE(ch.IsPlaying());
  }

  AudioDevice& device_;
  SoundContext owner_;
  TempDir dir_;
  std::vector<std::string> files_;
  std::vector<std::unique_ptr<SoundChannel>> channels_;
};

}  // namespace

TEST(SoundThreads, RandomCallsOnTheFakeDevice) {
  Watchdog watchdog("the random calls on the fake device");
  FakeAudioDevice device;
  std::mt19937 rng(20240611);
  {
    Stress stress(device);
    for (int i = 0; i < 600; ++i)
      if (!stress.Step(rng)) device.Advance(rng() % 400);
    stress.StopAll();
    for (int i = 0; i < 100; ++i)
      if (!stress.Step(rng)) device.Advance(rng() % 50);
  }  // deleted with sounds and fades still running
  EXPECT_GT(device.BufferCount(), 100u);
}

TEST(SoundThreads, RandomCallsOnOpenAlInRealTime) {
  std::unique_ptr<OpenAlDevice> owned = OpenAlDevice::Create();
  OpenAlDevice& device = *owned;
  ASSERT_EQ(device.Open(), kDeviceOk) << "needs ALSOFT_DRIVERS=null without a sound card";
  Watchdog watchdog("the random calls on OpenAL");
  std::mt19937 rng(7);
  {
    Stress stress(device);
    for (int i = 0; i < 400; ++i)
      if (!stress.Step(rng)) std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
  }
}

// Ten channels, as the library has (music, voice, eight effects), each paused, resumed,
// faded and stopped at random in real time while its threads run: every call returns, and
// every stop leaves its channel idle. The buffers take their time to start and stop, as on
// a loaded machine, which widens the windows between one thread's steps.
TEST(SoundThreads, PausesFadesAndStopsOnEveryChannelNeverHang) {
  std::unique_ptr<OpenAlDevice> owned = OpenAlDevice::Create();
  ASSERT_EQ(owned->Open(), kDeviceOk) << "needs ALSOFT_DRIVERS=null without a sound card";
  HookedDevice device(*owned);
  auto dawdle = [] {
    thread_local std::minstd_rand rng(std::hash<std::thread::id>()(std::this_thread::get_id()));
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 400));
  };
  device.after_start = dawdle;
  device.before_stop = dawdle;
  device.after_stop = dawdle;
  for (const uint32_t seed : {11u, 12u, 13u}) {
    SCOPED_TRACE(seed);
    Watchdog watchdog("the stress with seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    Stress stress(device, 10);
    for (int i = 0; i < 800; ++i)
      if (!stress.StepWithPauses(rng)) std::this_thread::sleep_for(std::chrono::microseconds(rng() % 2000));
    stress.StopAll();
  }
}
