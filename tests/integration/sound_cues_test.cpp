// The scenario's sound cues through the real sound library, on the audio backend that the
// test runner selects (OpenAL Soft's null device).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scenario/scn_play.h"
#include "sound/sonaru.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/arc_writer.h"
#include "tools/scnasm/scn_asm.h"
#include "tools/formats/wave_writer.h"

using testing_support::ScopedChdir;
using testing_support::TempDir;

namespace {

// Ends the library however the test leaves.
struct Library {
  Library() { ok = SN_Init(nullptr) == 0; }
  ~Library() { SN_Close(); }
  bool ok = false;
};

}  // namespace

TEST(SoundCues, EffectAndVoicePlayThroughTheLibrary) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  // Two seconds of silence: long enough to be playing still when the test looks.
  const std::vector<uint8_t> wave = tools::pcm_wave(44100, 2, 16, std::vector<uint8_t>(44100 * 4 * 2, 0));
  ASSERT_TRUE(tools::ArcWriter().Add("SE", "pad", std::string("padding")).Add("SE", "loop", wave).Write("KESO_zizid.ARC"));
  // The voice lies inside the pack, after bytes that are no sound.
  std::vector<uint8_t> vpk(64, 0xEE);
  vpk.insert(vpk.end(), wave.begin(), wave.end());
  dir.Write("KESO_zizid.VPK", vpk);

  std::vector<uint8_t> scb;
  std::string error;
  ASSERT_TRUE(tools::AssembleScenarioArchive("file \"t\"\nsound 80 99 \"loop\"\nvoice 1 " + std::to_string(wave.size()) +
                                                 " 64\nwait 0\n",
                                             scb, error))
      << error;

  Library library;
  ASSERT_TRUE(library.ok);
  TScnPlay player;
  BindSoundLibrary(player.Sound);
  player.ScbArchive = std::make_unique<TArcLoad>();
  ASSERT_TRUE(player.ScbArchive->OpenMemory(scb.data(), scb.size()));
  player.DataArchive = std::make_unique<TArcLoad>();
  // Program paths in another letter case than the files on disk.
  ASSERT_TRUE(player.DataArchive->Open("keso_zizid.arc"));
  player.SetVoiceArchive("keso_zizid.vpk");
  player.LoadScenario("t");
  for (int i = 0; i < 10 && player.WaitState != TScnPlay::kWaitAdvance; ++i) player.Execute();
  ASSERT_EQ(player.WaitState, TScnPlay::kWaitAdvance);

  EXPECT_TRUE(player.VoiceLinePlaying());
  // The effect plays under its name: stopping it by that name (letter case ignored) finds
  // it once. It lies after another entry, so its place in the archive file was right.
  EXPECT_EQ(SN_FadeOutWav("LOOP", 0, 0, 0), 0);
  EXPECT_EQ(SN_FadeOutWav("loop", 0, 0, 0), int32_t(0x80000012));

  player.Advance();
  EXPECT_FALSE(player.VoiceLinePlaying());
  EXPECT_EQ(SN_IsVoicePlaying(), 0);
}
