// The WSM container and the music operations, through the exports on the fake device.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/le.h"
#include "sound/sonaru.h"
#include "sound/sound_errors.h"
#include "tests/sound/sound_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/wave_writer.h"
#include "tools/formats/wsm_writer.h"

using namespace sonaru;
using namespace sound_test;
using testing_support::TempDir;
using tools::WsmWriter;

namespace {

constexpr int kRate = 44100;

// Tracks: 1 A once; 2 B endless; 3 A, B twice, C; 4 C endless.
class SoundMusic : public ::testing::Test {
 protected:
  // The parts last 500, 333.3 and 250 ms and have different seeds, so a wrong part, order or
  // repeat count shows in the bytes. Each track lists pairs of sound index and repeat count, and
  // tracks are numbered from 1 in the order added.
  void SetUp() override {
    a_ = pattern_pcm(kRate / 2, 2, 16, 1);
    b_ = pattern_pcm(kRate / 3, 2, 16, 2);
    c_ = pattern_pcm(kRate / 4, 2, 16, 3);
    const int a = writer_.AddSound(tools::pcm_wave(kRate, 2, 16, a_));
    const int b = writer_.AddSound(tools::pcm_wave(kRate, 2, 16, b_));
    const int c = writer_.AddSound(tools::pcm_wave(kRate, 2, 16, c_));
    writer_.AddTrack("BGM01", "Morning", {{a, 1}});
    writer_.AddTrack("BGM02", "Evening", {{b, 99}});
    writer_.AddTrack("BGM03", "Three parts", {{a, 1}, {b, 2}, {c, 1}});
    writer_.AddTrack("BGM04", "Night", {{c, 99}});
    ASSERT_EQ(lib_.init_result, 0);
    ASSERT_EQ(Load(writer_.Build()), 0);
  }

  int32_t Load(const Bytes& wsm, const char* name = "music.wsm") {
    dir_.Write(name, wsm);
    return SN_LoadWSM(dir_.File(name).c_str());
  }
  // The last buffer created is the music's, once a track has started.
  Bytes Played() { return lib_.Last().played; }
  size_t Buffers() { return lib_.device->BufferCount(); }

  TempDir dir_;
  Library lib_;
  // Kept after SetUp so that tests can rebuild the container and use LastLayout() to find the
  // bytes to patch.
  WsmWriter writer_;
  Bytes a_, b_, c_;
};

}  // namespace

TEST_F(SoundMusic, ATrackPlaysItsSegmentsInTurn) {
  EXPECT_EQ(SN_GetWSMTrackCount(), 4);
  ASSERT_EQ(SN_PlayWSM(3), 0);
  EXPECT_EQ(SN_GetWSMPlaying(), 3);
  // The test sets no volume, so 80 is the music volume the library starts with.
  EXPECT_EQ(lib_.Last().volumes, (std::vector<int>{attenuation(80)}));
  // The segments last 500 + 2 * 333.3 + 250 = 1416.7 ms, well inside the 5 s.
  lib_.device->Advance(5000);
  EXPECT_TRUE(audio_then_silence(Played(), cat({a_, b_, b_, c_}), 16));
  EXPECT_EQ(SN_GetWSMPlaying(), 3) << "a track that ended is still the current one";
  const size_t buffers = Buffers();
  EXPECT_EQ(SN_PlayWSM(3), 0);
  EXPECT_EQ(Buffers(), buffers) << "asking for it again does nothing";
}

TEST_F(SoundMusic, StateTable) {
  // The same track twice: it plays on without restarting.
  ASSERT_EQ(SN_PlayWSM(2), 0);
  lib_.device->Advance(500);
  size_t buffers = Buffers();
  EXPECT_EQ(SN_PlayWSM(2), 0);
  EXPECT_EQ(Buffers(), buffers);
  lib_.device->Advance(500);
  // One second in one buffer: a restart in a new buffer would have left only the last 500 ms here.
  EXPECT_EQ(Played().size(), size_t(kRate) * 4);

  // A fade clears the current track, so the same track starts anew.
  EXPECT_EQ(SN_FadeWSM(100, 0, -5), 0);
  EXPECT_EQ(SN_GetWSMPlaying(), 0);
  EXPECT_EQ(SN_PlayWSM(2), 0);
  EXPECT_EQ(Buffers(), buffers + 1);
  EXPECT_EQ(SN_GetWSMPlaying(), 2);

  // Out of range, and 0.
  EXPECT_EQ(SN_PlayWSM(5), kErrTrackRange);
  EXPECT_EQ(SN_PlayWSM(-1), kErrTrackRange);
  EXPECT_EQ(SN_FadeInWSM(5, 2), kErrTrackRange);
  EXPECT_EQ(SN_GetWSMPlaying(), 2);
  EXPECT_EQ(SN_PlayWSM(0), 0);
  EXPECT_EQ(SN_GetWSMPlaying(), 0);
  const size_t stopped = Played().size();
  lib_.device->Advance(300);
  EXPECT_EQ(Played().size(), stopped);

  // Step 0 fades nothing in, and leaves the music as it was.
  ASSERT_EQ(SN_PlayWSM(4), 0);
  buffers = Buffers();
  EXPECT_EQ(SN_FadeInWSM(1, 0), 0);
  EXPECT_EQ(SN_GetWSMPlaying(), 4);
  EXPECT_EQ(Buffers(), buffers);

  // Fade arguments.
  EXPECT_EQ(SN_FadeWSM(50, 50, 5), kErrFadeArguments);
  // The step has to point from the start towards the target, and equal ends are refused as well. A
  // target above 100 is refused, whereas a start above 100 is accepted, as
  // FadeFromAbove100AppliesOnlyLevelsInRange shows.
  EXPECT_EQ(SN_FadeWSM(0, 50, -5), kErrFadeArguments);
  EXPECT_EQ(SN_FadeWSM(50, 0, 5), kErrFadeArguments);
  EXPECT_EQ(SN_FadeWSM(-1, 50, 5), kErrFadeArguments);
  EXPECT_EQ(SN_FadeWSM(0, 101, 5), kErrFadeArguments);
  EXPECT_EQ(SN_StopWSM(), 0);
  EXPECT_EQ(SN_FadeWSM(100, 0, -5), kErrMusicOff) << "no track";
}

TEST_F(SoundMusic, SwitchedOffATrackIsRememberedAndStartsWhenSwitchedOn) {
  ASSERT_EQ(SN_SetWSMEnabled(0), 0);
  const size_t buffers = Buffers();
  EXPECT_EQ(SN_PlayWSM(3), 0);
  // A track asked for while music is off is only noted; SN_SetWSMEnabled(1) starts it, which
  // creates the one new buffer counted below.
  EXPECT_EQ(SN_GetWSMPlaying(), 3);
  EXPECT_EQ(Buffers(), buffers) << "nothing plays";
  EXPECT_EQ(SN_FadeWSM(100, 0, -5), kErrMusicOff);
  ASSERT_EQ(SN_SetWSMEnabled(1), 0);
  EXPECT_EQ(Buffers(), buffers + 1);
  lib_.device->Advance(5000);
  EXPECT_TRUE(audio_then_silence(Played(), cat({a_, b_, b_, c_}), 16));
}

TEST_F(SoundMusic, OnOffOnIsSilent) {
  ASSERT_EQ(SN_PlayWSM(2), 0);
  // Switching off clears a track that was already playing, unlike one asked for while off, so
  // switching on again has nothing to start.
  ASSERT_EQ(SN_SetWSMEnabled(0), 0);
  EXPECT_EQ(SN_GetWSMPlaying(), 0);
  const size_t buffers = Buffers();
  ASSERT_EQ(SN_SetWSMEnabled(1), 0);
  EXPECT_EQ(Buffers(), buffers);
  EXPECT_EQ(SN_GetWSMPlaying(), 0);
}

TEST_F(SoundMusic, FadeInRisesToTheMusicVolume) {
  ASSERT_EQ(SN_FadeInWSM(2, 20), 0);
  lib_.device->Advance(1000);
  // Steps of 20 percent of volume 80 give 0, 16, 32, 48, 64 and 80. Level 0 is logged twice before
  // the first step, so the music does not start out loud.
  EXPECT_EQ(lib_.Last().volumes,
            (std::vector<int>{attenuation(0), attenuation(0), attenuation(16), attenuation(32), attenuation(48),
                              attenuation(64), attenuation(80)}));
}

TEST_F(SoundMusic, FadeOutStopsTheMusicAndKeepsItsTrack) {
  ASSERT_EQ(SN_PlayWSM(2), 0);
  ASSERT_EQ(SN_FadeWSM(100, 0, -5), 0);
  // From 100 by -5, with the first step at once and one more every 100 ms, level 0 comes after 1.9
  // s.
  lib_.device->Advance(2500);
  const size_t faded = Played().size();
  lib_.device->Advance(500);
  EXPECT_EQ(Played().size(), faded) << "stopped at level 0";
  EXPECT_EQ(lib_.Last().volumes.back(), attenuation(0));
  // The faded track is still the one a pause or stop reaches.
  EXPECT_EQ(SN_FadeWSM(100, 0, -5), 0);
  EXPECT_EQ(SN_PauseWSM(), 0);
}

// Fade levels above 100 (the checks let them through) are never used as table indexes.
TEST_F(SoundMusic, FadeFromAbove100AppliesOnlyLevelsInRange) {
  ASSERT_EQ(SN_PlayWSM(2), 0);
  ASSERT_EQ(SN_FadeWSM(300, 0, -50), 0);
  lib_.device->Advance(1000);
  // The levels 250, 200 and 150 are passed over without a volume call, as is the starting 300.
  // Then 100, 50 and 0 percent of 80 give 80, 40 and 0.
  std::vector<int> expected = {attenuation(80)};
  for (int level : {100, 50, 0}) expected.push_back(attenuation(80 * level / 100));
  EXPECT_EQ(lib_.Last().volumes, expected);
}

TEST_F(SoundMusic, PauseTogglesAndTheTrackGoesOn) {
  ASSERT_EQ(SN_PlayWSM(1), 0);
  lib_.device->Advance(200);
  EXPECT_EQ(SN_PauseWSM(), 0);
  lib_.device->Advance(1000);
  // The 1000 ms under pause add nothing: 200 ms are 35280 bytes.
  EXPECT_EQ(Played().size(), size_t(200) * kRate * 4 / 1000);
  EXPECT_EQ(SN_GetWSMPlaying(), 1);
  EXPECT_EQ(SN_PauseWSM(), 0);
  lib_.device->Advance(2000);
  EXPECT_TRUE(audio_then_silence(Played(), a_, 16));
}

// A pause and a resume in quick succession: the stream thread wakes to the pause's stop
// notification before, between or after the two calls, and in every case the stream goes
// on, with every refill in its place.
TEST_F(SoundMusic, QuickPauseAndResumePairsLeaveTheMusicPlaying) {
  ASSERT_EQ(SN_PlayWSM(2), 0);  // B, endless
  // 37 ms does not divide part B's 333.3 ms, so the pauses fall at changing places in the sound.
  constexpr int kPairs = 200, kStepMs = 37;
  for (int i = 0; i < kPairs; ++i) {
    ASSERT_EQ(SN_PauseWSM(), 0);
    ASSERT_EQ(SN_PauseWSM(), 0);
    lib_.device->Advance(kStepMs);
  }
  const Bytes played = Played();
  // 200 * 37 = 7400 ms, or 326340 frames and 1305360 bytes: the pauses cost no sound. Multiplying
  // before dividing by 1000 matters, since 37 ms alone is 1631.7 frames.
  ASSERT_EQ(played.size(), size_t(kPairs) * kStepMs * kRate / 1000 * 4);
  // B has 58800 bytes, so 22 whole copies fit; the extra one covers the rest and resize cuts it to
  // length.
  Bytes looped = times(b_, int(played.size() / b_.size()) + 1);
  looped.resize(played.size());
  EXPECT_TRUE(played == looped) << "B over and over, without a stale or repeated half";
  // The music still answers a pause.
  EXPECT_EQ(SN_PauseWSM(), 0);
  lib_.device->Advance(3000);
  EXPECT_EQ(Played().size(), played.size());
  EXPECT_EQ(SN_PauseWSM(), 0);
  lib_.device->Advance(500);
  EXPECT_EQ(Played().size(), played.size() + size_t(500) * kRate / 1000 * 4);
}

TEST_F(SoundMusic, MusicVolumeAppliesAtOnce) {
  ASSERT_EQ(SN_PlayWSM(2), 0);
  // The setter returns the new volume and also reaches the buffer already playing, hence a second
  // entry in the same log.
  EXPECT_EQ(SN_SetWSMVolume(30), 30);
  EXPECT_EQ(lib_.Last().volumes, (std::vector<int>{attenuation(80), attenuation(30)}));
}

TEST_F(SoundMusic, LabelsAndNames) {
  char label[64], name[128];
  ASSERT_EQ(SN_GetWSMLabel(1, label), 0);
  EXPECT_STREQ(label, "BGM01");
  ASSERT_EQ(SN_GetWSMName(3, name), 0);
  EXPECT_STREQ(name, "Three parts");
  std::memset(label, 'x', sizeof label);
  EXPECT_EQ(SN_GetWSMLabel(0, label), kErrTrackRange);
  EXPECT_EQ(SN_GetWSMName(5, name), kErrTrackRange);
  EXPECT_EQ(label[0], 'x') << "the buffer is untouched";

  // Fields without a terminator are cut to fit the caller's buffer.
  Bytes wsm = writer_.Build();
  // LastLayout() describes the container just built, so it is read after Build(). Index 0 of its
  // track list is track 1.
  const uint32_t rec = writer_.LastLayout().track[0];
  std::memset(wsm.data() + rec + kWsmTrackLabel, 'L', kWsmLabelBytes);
  std::memset(wsm.data() + rec + kWsmTrackName, 'N', kWsmNameBytes);
  ASSERT_EQ(Load(wsm, "full.wsm"), 0);
  // Larger than the 64 and 128 bytes the library may fill, so that a write just past them lands on
  // an x that is checked.
  char big[200];
  std::memset(big, 'x', sizeof big);
  ASSERT_EQ(SN_GetWSMLabel(1, big), 0);
  EXPECT_EQ(std::string(big), std::string(63, 'L'));
  EXPECT_EQ(big[64], 'x');
  std::memset(big, 'x', sizeof big);
  ASSERT_EQ(SN_GetWSMName(1, big), 0);
  EXPECT_EQ(std::string(big), std::string(127, 'N'));
  EXPECT_EQ(big[128], 'x');
}

TEST_F(SoundMusic, LoadingStopsTheMusicEvenWhenItFails) {
  ASSERT_EQ(SN_PlayWSM(2), 0);
  // The stop does not wait for success: even a file that cannot be opened ends the music.
  EXPECT_EQ(SN_LoadWSM(dir_.File("none.wsm").c_str()), kErrCannotOpen);
  EXPECT_EQ(SN_GetWSMPlaying(), 0);
  const size_t stopped = Played().size();
  lib_.device->Advance(300);
  EXPECT_EQ(Played().size(), stopped);
  EXPECT_EQ(SN_GetWSMTrackCount(), 4) << "the directory loaded before stays";
}

TEST_F(SoundMusic, MalformedContainersTable) {
  const Bytes good = writer_.Build();
  // Copies the good container and replaces one 32-bit field, so each such case differs from a
  // loadable file in a single value.
  auto with = [&](size_t offset, int32_t value) {
    Bytes b = good;
    platform::wr_i32(b.data() + offset, value);
    return b;
  };
  const uint32_t file_table = writer_.LastLayout().file_table;
  struct Case {
    const char* name;
    Bytes file;
  } cases[] = {
      {"short header", Bytes(good.begin(), good.begin() + 40)},
      // 424 x 0x40000000 wraps to 0 in 32 bits.
      {"track count that wraps", with(kWsmHeaderTrackCount, 0x40000000)},
      {"negative track count", with(kWsmHeaderTrackCount, -1)},
      {"file count past the end", with(kWsmHeaderFileCount, 100000)},
      {"negative file count", with(kWsmHeaderFileCount, int32_t(0x80000000))},
      {"truncated track table", Bytes(good.begin(), good.begin() + kWsmHeaderBytes + 500)},
      {"truncated file table", Bytes(good.begin(), good.begin() + file_table + 50)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load(c.file, "bad.wsm"), kErrReadFailed);
    // A failed load must leave the old directory whole, which this count and the play of track 1
    // after the loop check.
    EXPECT_EQ(SN_GetWSMTrackCount(), 4);
  }
  ASSERT_EQ(SN_PlayWSM(1), 0) << "the good directory still plays";
}

TEST_F(SoundMusic, ABadFileIndexFailsItsTrackAlone) {
  Bytes wsm = writer_.Build();
  // Track 2's first segment points at file 99 where only three exist. Loading accepts this; the
  // index matters only when the track is played, and the number then stays current although the
  // play failed.
  platform::wr_i32(wsm.data() + writer_.LastLayout().track[1] + kWsmTrackSegments + kWsmSegmentFile, 99);
  ASSERT_EQ(Load(wsm, "index.wsm"), 0);
  EXPECT_EQ(SN_PlayWSM(2), kErrCannotOpen);
  EXPECT_EQ(SN_GetWSMPlaying(), 2);
  EXPECT_EQ(SN_PlayWSM(2), 0) << "the same number again does nothing";
  ASSERT_EQ(SN_PlayWSM(1), 0);
  lib_.device->Advance(1000);
  EXPECT_TRUE(audio_then_silence(Played(), a_, 16));
}

TEST_F(SoundMusic, NineSegmentsPlayTheFirstEight) {
  WsmWriter w;
  std::vector<Bytes> parts;
  std::vector<WsmWriter::Segment> segments;
  for (int i = 0; i < 9; ++i) {
    // Seeds 10 to 18 make nine different parts of 100 ms each. As no sample of the pattern is
    // zero, a ninth part played by mistake would fail the silence check at the end.
    parts.push_back(pattern_pcm(kRate / 10, 2, 16, 10 + i));
    segments.push_back({w.AddSound(tools::pcm_wave(kRate, 2, 16, parts.back())), 1});
  }
  w.AddTrack("BGM", "Nine", segments);
  ASSERT_EQ(Load(w.Build(), "nine.wsm"), 0);
  ASSERT_EQ(SN_PlayWSM(1), 0);
  lib_.device->Advance(3000);
  Bytes eight;
  for (int i = 0; i < 8; ++i) eight.insert(eight.end(), parts[i].begin(), parts[i].end());
  EXPECT_TRUE(audio_then_silence(Played(), eight, 16));
}

TEST_F(SoundMusic, OggTracksWithLaterSegments) {
  WsmWriter w;
  const Bytes a = encode_ogg(sine(20000, 2, kRate, 300), 2, kRate, 1);
  const Bytes b = encode_ogg(sine(10000, 2, kRate, 500), 2, kRate, 2);
  const int ia = w.AddSound(a), ib = w.AddSound(b);
  w.AddTrack("OGG", "Ogg", {{ia, 1}, {ib, 2}});
  ASSERT_EQ(Load(w.Build(), "ogg.wsm"), 0);
  ASSERT_EQ(SN_PlayWSM(1), 0);
  lib_.device->Advance(3000);
  // Vorbis is lossy, so the reference is libvorbisfile's decode and not the sine. Using db twice
  // requires the repeat to decode from the start to the same bytes.
  const Bytes db = decode_ogg(b);
  EXPECT_TRUE(audio_then_silence(Played(), cat({decode_ogg(a), db, db}), 16));
}
