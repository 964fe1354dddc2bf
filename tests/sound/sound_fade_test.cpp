// Volumes and fades, on the fake device's manual clock: the fade thread ticks every 100 ms
// of that clock.
#include <gtest/gtest.h>

#include "sound/sound_errors.h"
#include "tests/sound/sound_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/wave_writer.h"

using namespace sonaru;
using namespace sound_test;
using testing_support::TempDir;

namespace {

constexpr int kRate = 44100;

// The volumes logged, mapped back through the table.
std::vector<int> levels(const SoundContext& owner, const std::vector<int>& millibels) {
  std::vector<int> out;
  for (int mb : millibels) {
    int v = -1;
    for (int i = 0; i <= 100; ++i)
      if (owner.VolumeTable[i] == mb) v = i;
    out.push_back(v);
  }
  return out;
}

class SoundFade : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("long.wav", tools::pcm_wave(kRate, 2, 16, pattern_pcm(5 * kRate, 2, 16, 1)));
    dir_.Write("short.wav", tools::pcm_wave(kRate, 2, 16, pattern_pcm(kRate / 2, 2, 16, 2)));
  }
  std::vector<int> Levels(Rig& rig, size_t buffer) { return levels(rig.owner, rig.device.Buffer(buffer).volumes); }

  TempDir dir_;
};

}  // namespace

TEST_F(SoundFade, FadeOutStepsDownAndStops) {
  Rig rig;
  ASSERT_EQ(rig.channel.Open(dir_.File("long.wav"), 0, 0), 0);
  ASSERT_EQ(rig.channel.CreateBufferSeconds(nullptr, 2), 0);
  ASSERT_EQ(rig.channel.SetVolume(80), 0);
  ASSERT_EQ(rig.channel.Play(99), 0);
  ASSERT_EQ(rig.channel.StartFade(100, 0, -5), 0);
  const uint32_t took = rig.RunToEnd(5000);
  std::vector<int> expected = {80, 80};  // SetVolume, then the fade's starting level
  for (int level = 95; level >= 0; level -= 5) expected.push_back(80 * level / 100);
  EXPECT_EQ(Levels(rig, 0), expected);
  EXPECT_FALSE(rig.channel.IsPlaying());
  // The first step is applied at once, one more every 100 ms: level 0 after 1.9 s.
  EXPECT_EQ(took, 1900u);
  // The fade thread stopped its own sound; the next play joins it and plays normally.
  ASSERT_EQ(play_sound(rig.channel, dir_.File("short.wav"), 0, 0, 1), 0);
  rig.RunToEnd();
  EXPECT_EQ(rig.Played().size(), size_t(kRate / 2 * 4));
}

TEST_F(SoundFade, FadeInRisesToTheChannelVolume) {
  Rig rig;
  ASSERT_EQ(rig.channel.Open(dir_.File("long.wav"), 0, 0), 0);
  ASSERT_EQ(rig.channel.CreateBufferSeconds(nullptr, 2), 0);
  rig.channel.Volume = 60;
  rig.channel.ApplyVolume(0);
  ASSERT_EQ(rig.channel.Play(1), 0);
  ASSERT_EQ(rig.channel.StartFade(0, 100, 30), 0);
  rig.device.Advance(1000);
  EXPECT_EQ(Levels(rig, 0), (std::vector<int>{0, 0, 18, 36, 54, 60}));
  EXPECT_TRUE(rig.channel.IsPlaying()) << "a fade up ends at its target and the sound plays on";
}

TEST_F(SoundFade, ANewFadeReplacesTheOld) {
  Rig rig;
  ASSERT_EQ(play_sound(rig.channel, dir_.File("long.wav"), 0, 0, 99), 0);
  ASSERT_EQ(rig.channel.SetVolume(80), 0);
  ASSERT_EQ(rig.channel.StartFade(100, 0, -10), 0);
  rig.device.Advance(250);  // levels 90, 80, 70
  ASSERT_EQ(rig.channel.StartFade(50, 100, 25), 0);
  rig.device.Advance(1000);
  EXPECT_EQ(Levels(rig, 0), (std::vector<int>{80, 80, 72, 64, 56, 40, 60, 80}));
  EXPECT_TRUE(rig.channel.IsPlaying());
}

TEST_F(SoundFade, AFadeEndsWithItsSoundAndNeverReachesTheNext) {
  Rig rig;
  ASSERT_EQ(play_sound(rig.channel, dir_.File("short.wav"), 0, 0, 1), 0);
  ASSERT_EQ(rig.channel.StartFade(100, 0, -1), 0);  // would take ten seconds
  rig.RunToEnd();
  EXPECT_FALSE(rig.channel.IsPlaying());
  ASSERT_EQ(rig.channel.Open(dir_.File("long.wav"), 0, 0), 0);
  ASSERT_EQ(rig.channel.CreateBufferSeconds(nullptr, 2), 0);
  ASSERT_EQ(rig.channel.SetVolume(70), 0);
  ASSERT_EQ(rig.channel.Play(1), 0);
  rig.RunToEnd(20000);
  EXPECT_EQ(Levels(rig, 1), (std::vector<int>{70})) << "no level of the old fade reaches the new sound";
  EXPECT_EQ(rig.Played().size(), size_t(5 * kRate * 4)) << "the new sound plays to its end";
}

TEST_F(SoundFade, LevelsOutsideTheTableAreNotApplied) {
  Rig rig;
  ASSERT_EQ(play_sound(rig.channel, dir_.File("long.wav"), 0, 0, 99), 0);
  ASSERT_EQ(rig.channel.SetVolume(80), 0);
  // From 250 percent: 200, 180, 160 and 140 would be out of range; from 130 on they apply.
  ASSERT_EQ(rig.channel.StartFade(250, 100, -30), 0);
  rig.device.Advance(1000);
  EXPECT_EQ(Levels(rig, 0), (std::vector<int>{80, 80}));
  rig.device.Advance(0);
  std::vector<int> all = rig.device.Buffer(0).volumes;
  for (int mb : all) {
    EXPECT_GE(mb, -10000);
    EXPECT_LE(mb, 0);
  }
  EXPECT_EQ(rig.channel.SetVolume(101), kErrVolumeRange);
  EXPECT_EQ(rig.channel.SetVolume(-1), kErrVolumeRange);
  EXPECT_EQ(rig.channel.Volume, 80);
}

// Stopping or deleting fading channels never waits out a tick: the manual clock does not
// move, so a wait that could not be interrupted would never return.
TEST_F(SoundFade, StoppingAndClosingMidFadeDoNotWaitForTheTick) {
  Rig rig;
  std::vector<std::unique_ptr<SoundChannel>> channels;
  for (int i = 0; i < 8; ++i) {
    auto ch = std::make_unique<SoundChannel>();
    ch->Attach(&rig.device, &rig.owner);
    ASSERT_EQ(play_sound(*ch, dir_.File("long.wav"), 0, 0, 99), 0);
    ASSERT_EQ(ch->StartFade(100, 0, -1), 0);
    channels.push_back(std::move(ch));
  }
  rig.device.Advance(350);
  const uint64_t now = rig.device.manual_clock().NowMs();
  for (int i = 0; i < 4; ++i) channels[i]->Stop();
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(channels[i]->FadeThread.joinable());
  channels.clear();  // the other four are deleted mid-fade
  EXPECT_EQ(rig.device.manual_clock().NowMs(), now);
}
