// Volumes, effects, voice and static sounds, driven through the exports on the fake device.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>

#include "sound/sonaru.h"
#include "sound/sound_errors.h"
#include "tests/sound/sound_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/wave_writer.h"

using namespace sonaru;
using namespace sound_test;
using testing_support::TempDir;

namespace {

// With 16-bit stereo a frame takes 4 bytes and a second 176400, which the byte counts below rest
// on.
constexpr int kRate = 44100;

class SoundContextTest : public ::testing::Test {
 protected:
  // short.wav lasts 500 ms (22050 frames, 88200 bytes) and long.wav 3 s; the tests choose how far
  // to advance the clock from these lengths. A failed ASSERT here keeps the test body from
  // running.
  void SetUp() override {
    dir_.Write("short.wav", tools::pcm_wave(kRate, 2, 16, pattern_pcm(kRate / 2, 2, 16, 1)));
    dir_.Write("long.wav", tools::pcm_wave(kRate, 2, 16, pattern_pcm(3 * kRate, 2, 16, 2)));
    ASSERT_EQ(lib_.init_result, 0);
  }
  std::string File(const char* name) { return dir_.File(name); }

  TempDir dir_;
  Library lib_;
};

}  // namespace

TEST(SoundVolumeTable, TellingValuesAndTheFormula) {
  SoundContext c;
  const std::pair<int, int> telling[] = {{0, -10000}, {1, -9210}, {10, -4605}, {25, -2772}, {50, -1386},
                                         {75, -575},  {80, -446}, {90, -210},  {99, -20},   {100, 0}};
  for (auto [v, mb] : telling) EXPECT_EQ(c.Attenuation(v), mb) << v;
  // Starts at 1 because log(0) has no finite value; volume 0 has its own entry, -10000. The cast
  // truncates towards zero: volume 50 gives 2000 * ln 0.5 = -1386.29, stored as -1386 and not
  // -1387.
  for (int v = 1; v <= 100; ++v) EXPECT_EQ(c.VolumeTable[v], int(std::trunc(2000.0 * std::log(v / 100.0)))) << v;
}

TEST_F(SoundContextTest, EffectsPlayAtTheEffectVolumeTimesTheirOwn) {
  ASSERT_EQ(SN_SetWavVolume(80), 80);
  // The two volumes multiply as percentages: 80 * 50 / 100 = 40, and 2000 * ln 0.4 = -1832.58
  // gives the -1832 expected.
  ASSERT_EQ(SN_PlayWav(File("short.wav").c_str(), "se01", 0, 0, 50, 1), 0);
  EXPECT_EQ(lib_.Last().volumes, (std::vector<int>{-1832})) << "volume 40";
  // A level outside 0..100 is not applied: the sound plays at full level.
  ASSERT_EQ(SN_SetWavVolume(100), 100);
  ASSERT_EQ(SN_PlayWav(File("short.wav").c_str(), "se02", 0, 0, 250, 1), 0);
  EXPECT_TRUE(lib_.Last().volumes.empty());
  // 700 ms runs past the 500 ms sound, so the record must hold exactly its 88200 bytes with no
  // silence after them.
  lib_.device->Advance(700);
  EXPECT_EQ(lib_.Last().played.size(), size_t(kRate / 2 * 4));
}

TEST_F(SoundContextTest, ANinthEffectFindsNoChannel) {
  // The clock does not move in this test, so no effect can end and give its channel back. The
  // eight also show that one alias may be in use more than once.
  for (int i = 0; i < 8; ++i) ASSERT_EQ(SN_PlayWav(File("short.wav").c_str(), "loop", 0, 0, 100, 99), 0);
  const size_t buffers = lib_.device->BufferCount();
  EXPECT_EQ(SN_PlayWav(File("short.wav").c_str(), "ninth", 0, 0, 100, 1), kErrNoFreeChannel);
  EXPECT_EQ(lib_.device->BufferCount(), buffers) << "nothing started";
  EXPECT_EQ(SN_StopWavAll(), 0);
  EXPECT_EQ(SN_PlayWav(File("short.wav").c_str(), "ninth", 0, 0, 100, 1), 0);
}

TEST_F(SoundContextTest, AnEffectThatEndedFreesItsChannel) {
  for (int i = 0; i < 8; ++i) ASSERT_EQ(SN_PlayWav(File("short.wav").c_str(), "once", 0, 0, 100, 1), 0);
  lib_.device->Advance(600);
  EXPECT_EQ(SN_PlayWav(File("short.wav").c_str(), "next", 0, 0, 100, 1), 0);
}

TEST_F(SoundContextTest, FadeOutFindsTheAliasInAnyCase) {
  const std::string path = File("long.wav");
  ASSERT_EQ(SN_PlayWav(path.c_str(), "Door_Open", 0, 0, 100, 99), 0);
  ASSERT_EQ(SN_PlayWav(path.c_str(), nullptr, 0, 0, 100, 99), 0);
  // The whole alias has to match, so a name that merely begins with it finds nothing and leaves
  // the sound playing for the next call.
  EXPECT_EQ(SN_FadeOutWav("door_open2", 100, 0, -5), kErrNoSuchAlias);
  EXPECT_EQ(SN_FadeOutWav("DOOR_OPEN", 100, 0, -50), 0);
  // A step of -50 needs only the levels 100, 50 and 0, which a fade ticking every 100 ms gets
  // through well inside 300 ms.
  lib_.device->Advance(300);
  EXPECT_EQ(SN_FadeOutWav("DOOR_OPEN", 100, 0, -5), kErrNoSuchAlias) << "faded out and stopped";
  // Without an alias the file names the effect.
  std::string upper = path;
  // The cast to uint8_t matters for bytes of 0x80 and above, since toupper is undefined for
  // negative values other than EOF.
  for (char& ch : upper) ch = char(std::toupper(uint8_t(ch)));
  EXPECT_EQ(SN_FadeOutWav(upper.c_str(), 0, 0, 0), 0);
  EXPECT_EQ(SN_FadeOutWav(path.c_str(), 0, 0, 0), kErrNoSuchAlias) << "stopped by step 0";
}

TEST(SoundAlias, CaseFoldsOnlyWholeAsciiLetters) {
  EXPECT_TRUE(same_text_ignoring_case("Se_Door", "SE_DOOR"));
  EXPECT_FALSE(same_text_ignoring_case("Se_Door", "SE_DOO"));
  // Two kanji whose trail bytes are 'a' and 'A' (0x8A61, 0x8A41) are different characters.
  EXPECT_FALSE(same_text_ignoring_case("\x8a\x61", "\x8a\x41"));
  // After the two-byte character the comparison is back on single letters, so x and X fold again.
  // The escape \x61 ends before the x because x is no hex digit.
  EXPECT_TRUE(same_text_ignoring_case("\x8a\x61x", "\x8a\x61X"));
}

TEST_F(SoundContextTest, SwitchingEffectsOffStopsEffectsButNotStaticSounds) {
  ASSERT_EQ(SN_LoadStaticWav(File("long.wav").c_str(), 0, 0, "chime"), 0);
  ASSERT_EQ(SN_PlayStaticWav("chime", 100), 0);
  // Taken now, because the effects below create newer buffers and Last() then means the eighth
  // effect.
  const size_t static_buffer = lib_.device->BufferCount() - 1;
  for (int i = 0; i < 8; ++i) ASSERT_EQ(SN_PlayWav(File("long.wav").c_str(), "loop", 0, 0, 100, 99), 0);
  lib_.device->Advance(100);
  EXPECT_EQ(SN_SetWavEnabled(0), 0);
  EXPECT_EQ(SN_GetWavEnabled(), 0);
  const size_t stopped = lib_.Last().played.size();
  lib_.device->Advance(200);
  EXPECT_EQ(lib_.Last().played.size(), stopped) << "the effects stopped";
  EXPECT_EQ(lib_.device->Buffer(static_buffer).played.size(), size_t(300) * kRate * 4 / 1000)
      << "the static sound plays on";
  // Effects are not refused while switched off; the caller asks first.
  EXPECT_EQ(SN_PlayWav(File("short.wav").c_str(), "x", 0, 0, 100, 1), 0);
}

TEST_F(SoundContextTest, StaticSoundsTable) {
  TempDir dir;
  dir.Write("ogg.ogg", encode_ogg(sine(4000, 2, kRate, 440), 2, kRate));
  dir.Write("adpcm.wav", sndfile_wave(SF_FORMAT_IMA_ADPCM, sine(4000, 2, kRate, 440), 2, kRate));
  dir.Write("empty.wav", tools::pcm_wave(kRate, 2, 16, {}));
  dir.Write("odd.wav", tools::pcm_wave(kRate, 3, 16, pattern_pcm(100, 3, 16, 1)));
  // The name is both the trace label and the name the sound is loaded under, so that the play
  // after a failed load can show that nothing was registered.
  struct Case {
    const char* name;
    std::string file;
    int32_t expected;
  } cases[] = {
      {"Ogg Vorbis", dir.File("ogg.ogg"), kErrBadFormat},
      {"compressed wave", dir.File("adpcm.wav"), kErrBadFormat},
      {"empty data chunk", dir.File("empty.wav"), kErrBufferRefused},
      {"format the device refuses", dir.File("odd.wav"), kErrBufferRefused},
      {"missing file", dir.File("none.wav"), kErrCannotOpen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SN_LoadStaticWav(c.file.c_str(), 0, 0, c.name), c.expected);
    EXPECT_EQ(SN_PlayStaticWav(c.name, 100), kErrNoSuchStatic);
  }
  // Every failure left its slot free: sixteen sounds still load, and a seventeenth does not.
  for (int i = 0; i < 16; ++i) {
    const std::string name = "s" + std::to_string(i);
    ASSERT_EQ(SN_LoadStaticWav(File("short.wav").c_str(), 0, 0, name.c_str()), 0) << name;
  }
  EXPECT_EQ(SN_LoadStaticWav(File("short.wav").c_str(), 0, 0, "s16"), kErrNoFreeSlot);
  // Freeing one slot makes room for the sound just refused; a second unload of the same name finds
  // nothing.
  EXPECT_EQ(SN_UnloadStaticWav("s3"), 0);
  EXPECT_EQ(SN_UnloadStaticWav("s3"), kErrNoSuchStatic);
  EXPECT_EQ(SN_LoadStaticWav(File("short.wav").c_str(), 0, 0, "s16"), 0);
}

// The first 16 characters are ButtonClickSound, so the endings 01 and 02 fall away and both names
// reach one sound. Unlike effect aliases, these names are compared with their case.
TEST_F(SoundContextTest, StaticNamesAreCutAt16AndKeepTheirCase) {
  ASSERT_EQ(SN_SetWavVolume(10), 10);
  ASSERT_EQ(SN_LoadStaticWav(File("short.wav").c_str(), 0, 0, "ButtonClickSound01"), 0);
  EXPECT_EQ(SN_PlayStaticWav("buttonclicksound01", 100), kErrNoSuchStatic);
  EXPECT_EQ(SN_PlayStaticWav("ButtonClickSound02", 50), 0) << "only 16 characters are kept";
  // Scaling by the effect volume of 10 would have given 50 * 10 / 100 = 5.
  EXPECT_EQ(lib_.Last().volumes, (std::vector<int>{attenuation(50)})) << "unscaled by the effect volume";
  EXPECT_EQ(SN_PlayStaticWav("ButtonClickSound", 200), 0);
  EXPECT_EQ(lib_.Last().volumes.size(), 1u) << "a volume outside 0..100 leaves the last one";
  EXPECT_EQ(SN_UnloadStaticWav("ButtonClickSound01"), 0);
  EXPECT_EQ(SN_PlayStaticWav("ButtonClickSound", 100), kErrNoSuchStatic);
}

TEST_F(SoundContextTest, StaticSoundPlaysWholeAndAgain) {
  const Bytes data = pattern_pcm(kRate / 10, 2, 16, 7);
  dir_.Write("click.wav", tools::pcm_wave(kRate, 2, 16, data));
  ASSERT_EQ(SN_LoadStaticWav(File("click.wav").c_str(), 0, 0, "click"), 0);
  ASSERT_EQ(SN_PlayStaticWav("click", 100), 0);
  lib_.device->Advance(150);
  ASSERT_EQ(SN_PlayStaticWav("click", 100), 0);
  lib_.device->Advance(150);
  // Both plays must land in one buffer's record: a new buffer for the second would leave only one
  // copy of the 17640 bytes in Last().
  EXPECT_EQ(lib_.Last().played, times(data, 2));
}

TEST_F(SoundContextTest, VoiceTable) {
  const std::string path = File("long.wav");
  ASSERT_EQ(SN_SetVoiceVolume(50), 50);
  // The length exceeds the 529200 data bytes of long.wav and the 88200 of short.wav, so the file's
  // own end is what ends a voice.
  ASSERT_EQ(SN_PlayVoice(path.c_str(), 0, 1000000, 100), 0);
  EXPECT_EQ(SN_IsVoicePlaying(), 1);
  EXPECT_EQ(lib_.Last().volumes, (std::vector<int>{attenuation(50)}));
  const size_t first = lib_.device->BufferCount() - 1;
  lib_.device->Advance(200);
  // Length 0 does nothing: the voice goes on.
  EXPECT_EQ(SN_PlayVoice(path.c_str(), 0, 0, 100), 0);
  EXPECT_EQ(lib_.device->BufferCount() - 1, first);
  EXPECT_EQ(SN_IsVoicePlaying(), 1);
  // A new voice stops the old one first.
  ASSERT_EQ(SN_PlayVoice(File("short.wav").c_str(), 0, 1000000, 100), 0);
  EXPECT_EQ(lib_.device->Buffer(first).stops, 1);
  lib_.device->Advance(600);
  EXPECT_EQ(SN_IsVoicePlaying(), 0) << "it ended by itself";
  EXPECT_EQ(SN_PlayVoice(File("none.wav").c_str(), 0, 10, 100), kErrCannotOpen);
  ASSERT_EQ(SN_PlayVoice(path.c_str(), 0, 1000000, 100), 0);
  EXPECT_EQ(SN_SetVoiceEnabled(0), 0);
  EXPECT_EQ(SN_IsVoicePlaying(), 0) << "switching voice off stops it";
}
