// Random play, stop, fade, pause and volume calls against the stream and fade threads. Run
// under ThreadSanitizer by `make tsan`, and under AddressSanitizer by `make test`.
#include <gtest/gtest.h>
#include <sndfile.h>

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

class Stress {
 public:
  explicit Stress(AudioDevice& device) : device_(device) {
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
    SoundChannel& ch = *channels_[rng() % 4];
    switch (rng() % 8) {
      case 0:
      case 1: {
        const int repeats[] = {0, 1, 2, 3, 99};
        EXPECT_EQ(play_sound(ch, files_[rng() % files_.size()], 0, 0, repeats[rng() % 5]), 0);
        return true;
      }
      case 2:
        ch.Stop();
        EXPECT_FALSE(ch.IsPlaying());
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

  void StopAll() {
    for (auto& ch : channels_) {
      ch->Stop();
      EXPECT_FALSE(ch->IsPlaying());
    }
  }

 private:
  AudioDevice& device_;
  SoundContext owner_;
  TempDir dir_;
  std::vector<std::string> files_;
  std::unique_ptr<SoundChannel> channels_[4];
};

}  // namespace

TEST(SoundThreads, RandomCallsOnTheFakeDevice) {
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
  std::mt19937 rng(7);
  {
    Stress stress(device);
    for (int i = 0; i < 400; ++i)
      if (!stress.Step(rng)) std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
  }
}
