#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/scenario/scn_play.h"
#include "tests/engine/scenario/scn_fixture.h"
#include "tests/support/sonaru_fake/sonaru_fake.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/arc_writer.h"

using scn_test::ScnFixture;
using testing_support::ScopedChdir;
using testing_support::TempDir;
using Calls = std::vector<std::string>;

namespace {

// A data directory, made the current one: the data archive with two effects, a voice pack,
// loose voice files, and one file beside the data directory that no voice may reach.
// The archive's entries lie at fixed places: "SE\a" at 32 (6 bytes), "SE\click.wav" at 38.
class SoundFiles {
 public:
  SoundFiles() {
    std::filesystem::create_directories(dir.File("data/Voice"));
    dir.Write("outside.ogg", {1, 2, 3});
    cd = std::make_unique<ScopedChdir>(dir.File("data"));
    tools::ArcWriter arc;
    arc.Add("SE", "a", std::string("effect")).Add("SE", "click.wav", std::string("clk"));
    EXPECT_TRUE(arc.Write("KESO_zizid.ARC"));
    dir.Write("data/KESO_zizid.VPK", std::vector<unsigned char>(300, 7));
    dir.Write("data/Voice/A.ogg", std::vector<unsigned char>(7, 1));
    dir.Write("data/Voice/empty.ogg", {});
  }
  std::string Outside() const { return dir.File("outside.ogg"); }

  TempDir dir;
  std::unique_ptr<ScopedChdir> cd;
};

// A player over the records with the data archive and the voice pack, both named in another
// letter case than on disk.
struct SoundPlayer {
  explicit SoundPlayer(const std::string& records, bool pack = true) : f("file \"t\"\n" + records + "\n") {
    f.RecordAll();
    f.player.DataArchive = std::make_unique<TArcLoad>();
    EXPECT_TRUE(f.player.DataArchive->Open("keso_zizid.arc"));
    f.player.SetVoiceArchive(pack ? "keso_zizid.vpk" : "missing.vpk");
    f.Load("t");
  }
  // Runs every record to the end of the script; the sound calls made meanwhile.
  Calls Run() {
    f.log.clear();
    for (int i = 0; i < 100 && f.player.Running; ++i) f.player.Execute();
    EXPECT_FALSE(f.player.Running);
    return Sound();
  }
  Calls Sound() {
    Calls out;
    for (const std::string& s : f.log)
      if (s.rfind("SN_", 0) == 0) out.push_back(s);
    f.log.clear();
    return out;
  }
  int32_t VoiceOffset() const {
    int32_t v;
    std::memcpy(&v, f.player.VoiceRecord + TScnPlay::kVoiceOffset, 4);
    return v;
  }
  ScnFixture f;
};

// The library calls that play "SE\a" and a voice of the pack.
std::string effect(int volume, int loops) {
  return "SN_PlayWav(KESO_zizid.ARC, a, 32, 6, " + std::to_string(volume) + ", " + std::to_string(loops) + ")";
}
std::string pack(int offset, int length) {
  return "SN_PlayVoice(KESO_zizid.VPK, " + std::to_string(offset) + ", " + std::to_string(length) + ", 100)";
}
// A pack record of 19 payload bytes, after a full record whose offset differs from it only in
// the missing byte; loose records that are cut or lack their name's NUL (the name
// "Voice/A.ogg" runs to the record's end).
const char kFullPack[] = "voice 1 100 16777216\n";
const char kShortPack[] = "raw 23 00 00 00 00 00 00 00 00 01 00 00 00 64 00 00 00 00 00 00";
const char kLooseNoName[] = "raw 23 00 00 00 00 00 00 00 00 01 00 FF 00 00 00 00 00";
const char kLooseNoNul[] = "raw 23 00 00 00 00 00 00 00 00 01 00 FF 00 00 00 00 00 56 6F 69 63 65 2F 41 2E 6F 67 67";

}  // namespace

// Every music, effect and voice record under its gates: the exact library calls, in order,
// and the music track afterwards (the track was 3 before).
TEST(ScnSound, RecordsAndTheirGates) {
  SoundFiles files;
  struct Case {
    std::string what;
    std::string records;
    bool skipping;
    int32_t wav_enabled;
    int32_t voice_enabled;
    Calls calls;
    int32_t track = 3;
    bool pack = true;
  } cases[] = {
      {"fade-in rises by 2", "music fadein 5", false, 1, 1, {"SN_FadeInWSM(5, 2)"}, 5},
      {"fade-out to 0 by -5", "music fadeout 7", false, 1, 1, {"SN_FadeWSM(100, 0, -5)"}, 0},
      {"play", "music play 4", false, 1, 1, {"SN_PlayWSM(4)"}, 4},
      {"any other mode plays", "music 'x' 9", false, 1, 1, {"SN_PlayWSM(9)"}, 9},
      {"the track is unsigned", "music play 65535", false, 1, 1, {"SN_PlayWSM(65535)"}, 65535},
      {"track 0 stops whatever the mode", "music fadein 0\nmusic fadeout 0\nmusic 'x' 0", false, 1, 1,
       {"SN_StopWSM()", "SN_StopWSM()", "SN_StopWSM()"}, 0},
      {"music plays while skipping", "music play 4", true, 1, 1, {"SN_PlayWSM(4)"}, 4},

      {"volume 250 plays at 100", "sound 250 1 \"a\"", false, 1, 1,
       {"SN_GetWavEnabled()", effect(100, 1)}},
      {"volume 50 repeats until stopped", "sound 50 99 \"a\"", false, 1, 1,
       {"SN_GetWavEnabled()", effect(50, 99)}},
      {"repeat 0xFF is -1, not a loop", "sound 50 -1 \"a\"", false, 1, 1,
       {"SN_GetWavEnabled()", effect(50, -1)}},
      {"repeat 0", "sound 50 0 \"a\"", false, 1, 1, {"SN_GetWavEnabled()", effect(50, 0)}},
      {"volume -10 fades that effect", "sound -10 1 \"a\"", false, 1, 1,
       {"SN_GetWavEnabled()", "SN_FadeOutWav(a, 100, 0, -10)"}},
      {"volume 0 stops every effect", "sound 0 1 \"a\"", false, 1, 1, {"SN_StopWavAll()"}},
      {"skipping plays no effect", "sound 50 1 \"a\"", true, 1, 1, {"SN_GetWavEnabled()"}},
      {"skipping still fades", "sound -10 1 \"a\"", true, 1, 1, {"SN_GetWavEnabled()", "SN_FadeOutWav(a, 100, 0, -10)"}},
      {"skipping still stops all", "sound 0 1 \"a\"", true, 1, 1, {"SN_StopWavAll()"}},
      {"effects off: no play", "sound 50 1 \"a\"", false, 0, 1, {"SN_GetWavEnabled()"}},
      {"effects off: no fade", "sound -10 1 \"a\"", false, 0, 1, {"SN_GetWavEnabled()"}},
      {"effects off: stop all asks nothing", "sound 0 1 \"a\"", false, 0, 1, {"SN_StopWavAll()"}},
      {"a missing effect plays nothing", "sound 50 1 \"zz\"", false, 1, 1, {"SN_GetWavEnabled()"}},

      {"pack voice at level 100", "voice 1 100 200", false, 1, 1, {"SN_GetVoiceEnabled()", pack(200, 100)}},
      {"offset 0 is a real voice", "voice 1 100 0", false, 1, 1, {"SN_GetVoiceEnabled()", pack(0, 100)}},
      {"length 0 is no voice", "voice 1 0 200", false, 1, 1, {"SN_GetVoiceEnabled()"}},
      {"voice off", "voice 1 100 200", false, 1, 0, {"SN_GetVoiceEnabled()"}},
      {"skipping plays no voice", "voice 1 100 200", true, 1, 1, {}},
      {"no voice pack", "voice 1 100 200", false, 1, 1, {"SN_GetVoiceEnabled()"}, 3, false},
      {"loose file, resolved", "voicefile 1 \"voice\\\\a.OGG\"", false, 1, 1,
       {"SN_GetVoiceEnabled()", "SN_PlayVoice(Voice/A.ogg, 0, 7, 100)"}},
      {"loose file missing", "voicefile 1 \"voice\\\\none.ogg\"", false, 1, 1, {"SN_GetVoiceEnabled()", "SN_StopVoice()"}},
      {"loose file empty", "voicefile 1 \"voice\\\\empty.ogg\"", false, 1, 1, {"SN_GetVoiceEnabled()", "SN_StopVoice()"}},
      {"loose file above the data directory", "voicefile 1 \"..\\\\outside.ogg\"", false, 1, 1,
       {"SN_GetVoiceEnabled()", "SN_StopVoice()"}},
      {"loose file by absolute path", "voicefile 1 \"" + files.Outside() + "\"", false, 1, 1,
       {"SN_GetVoiceEnabled()", "SN_StopVoice()"}},
      {"loose name without its NUL", kLooseNoNul, false, 1, 1, {"SN_GetVoiceEnabled()", "SN_StopVoice()"}},
      {"loose record cut before its name", kLooseNoName, false, 1, 1, {"SN_GetVoiceEnabled()", "SN_StopVoice()"}},
      {"a short pack record plays nothing stale", kFullPack + std::string(kShortPack), false, 1, 1,
       {"SN_GetVoiceEnabled()", pack(16777216, 100), "SN_GetVoiceEnabled()", "SN_StopVoice()"}},
      {"a record without a kind", "raw 23 00 00", false, 1, 1, {"SN_GetVoiceEnabled()", "SN_StopVoice()"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SoundPlayer p(c.records, c.pack);
    p.f.player.MusicTrack = 3;
    p.f.player.Skipping = c.skipping;
    sonaru_fake::SetResult("SN_GetWavEnabled", c.wav_enabled);
    sonaru_fake::SetResult("SN_GetVoiceEnabled", c.voice_enabled);
    EXPECT_EQ(p.Run(), c.calls);
    EXPECT_EQ(p.f.player.MusicTrack, c.track);
  }
}

// The record stays for the history and for a replay, whether or not it was played.
TEST(ScnSound, VoiceKeptWhenNotPlayedAndReplayed) {
  SoundFiles files;
  for (bool skipping : {false, true}) {
    SCOPED_TRACE(skipping ? "skipping" : "voice off");
    SoundPlayer p("voice 5 100 200");
    p.f.player.Skipping = skipping;
    sonaru_fake::SetResult("SN_GetVoiceEnabled", skipping ? 1 : 0);
    p.Run();
    const uint8_t expected[20] = {0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 100, 0, 0, 0, 200, 0, 0, 0};
    EXPECT_EQ(std::memcmp(p.f.player.VoiceRecord, expected, 20), 0);
    EXPECT_EQ(p.f.player.VoiceRecordLength, 20);

    sonaru_fake::SetResult("SN_GetVoiceEnabled", 0);
    p.f.player.ReplayVoice();
    EXPECT_EQ(p.Sound(), Calls{"SN_GetVoiceEnabled()"});
    // Skipping does not prevent a replay.
    sonaru_fake::SetResult("SN_GetVoiceEnabled", 1);
    p.f.player.Skipping = true;
    p.f.player.ReplayVoice();
    EXPECT_EQ(p.Sound(), (Calls{"SN_GetVoiceEnabled()", pack(200, 100)}));
  }
}

TEST(ScnSound, ReplayRefusals) {
  SoundFiles files;
  struct Case {
    const char* what;
    std::string records;
    bool pack;
    Calls calls;
  } cases[] = {
      {"offset 0 is not replayable", "voice 1 100 0", true, {"SN_GetVoiceEnabled()"}},
      {"no voice pack", "voice 1 100 200", false, {"SN_GetVoiceEnabled()"}},
      {"a short record after a full one", kFullPack + std::string(kShortPack), true, {"SN_GetVoiceEnabled()"}},
      // 18 bytes, two of them in the offset field: still too short, so the replay does
      // nothing, as for a record of length 0 (the voice playing goes on).
      {"a short record with offset bytes", "raw 23 00 00 00 00 00 00 00 00 01 00 00 00 64 00 00 00 05 07", true,
       {"SN_GetVoiceEnabled()"}},
      {"a loose file replays from its file", "voicefile 1 \"voice\\\\a.OGG\"", true,
       {"SN_GetVoiceEnabled()", "SN_PlayVoice(Voice/A.ogg, 0, 7, 100)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SoundPlayer p(c.records, c.pack);
    sonaru_fake::SetResult("SN_GetVoiceEnabled", 0);  // the records are only kept
    p.Run();
    sonaru_fake::SetResult("SN_GetVoiceEnabled", 1);
    p.f.player.ReplayVoice();
    EXPECT_EQ(p.Sound(), c.calls);
  }
}

// A history entry keeps 20 bytes of a record: a loose name cut there must not be played as
// the shorter name it now spells.
TEST(ScnSound, ReplayOfACutLooseNameRefused) {
  SoundFiles files;
  files.dir.Write("data/Voice/A.o", {1});
  SoundPlayer p("voicefile 1 \"Voice\\\\A.ogg\"");
  sonaru_fake::SetResult("SN_GetVoiceEnabled", 0);
  p.Run();
  uint8_t history_copy[20];
  std::memcpy(history_copy, p.f.player.VoiceRecord, 20);
  p.f.player.SetVoiceRecord(history_copy, 20);
  sonaru_fake::SetResult("SN_GetVoiceEnabled", 1);
  p.f.player.ReplayVoice();
  EXPECT_EQ(p.Sound(), (Calls{"SN_GetVoiceEnabled()", "SN_StopVoice()"}));
}

// Advance is the user's: it stops the voice. Resume ends an automatic wait: the voice goes on.
TEST(ScnSound, AdvanceStopsTheVoiceResumeDoesNot) {
  SoundFiles files;
  SoundPlayer p("voice 1 100 200\nwait 0\nwait 0");
  while (p.f.player.Execute()) {
  }
  ASSERT_EQ(p.f.player.WaitState, TScnPlay::kWaitAdvance);
  ASSERT_EQ(p.Sound(), (Calls{"SN_GetVoiceEnabled()", pack(200, 100)}));
  sonaru_fake::SetResult("SN_IsVoicePlaying", 1);

  p.f.player.Resume();
  EXPECT_EQ(p.Sound(), Calls{});
  EXPECT_TRUE(p.f.player.VoiceLinePlaying());
  p.Sound();
  EXPECT_EQ(p.VoiceOffset(), 0);  // nothing to replay once the line is left

  p.f.player.Execute();
  ASSERT_EQ(p.f.player.WaitState, TScnPlay::kWaitAdvance);
  p.f.player.Advance();
  EXPECT_EQ(p.Sound(), (Calls{"SN_GetVoiceEnabled()", "SN_StopVoice()"}));
}

TEST(ScnSound, MenuSoundsPlayOnceWithoutAlias) {
  SoundFiles files;
  for (int32_t wav : {1, 0}) {
    SCOPED_TRACE(wav ? "effects on" : "effects off");
    SoundPlayer p("nop");
    sonaru_fake::SetResult("SN_GetWavEnabled", wav);
    p.f.player.PlayMenuSound("click", 150);
    Calls expected = {"SN_GetWavEnabled()"};
    if (wav) expected.push_back("SN_PlayWav(KESO_zizid.ARC, (null), 38, 3, 100, 1)");
    EXPECT_EQ(p.Sound(), expected);
  }
}

TEST(ScnSound, VoiceArchiveOnlyWhenItExists) {
  SoundFiles files;
  SoundPlayer p("nop");
  EXPECT_EQ(p.f.player.VoicePackPath, "keso_zizid.vpk");
  p.f.player.SetVoiceArchive("missing.vpk");
  EXPECT_EQ(p.f.player.VoicePackPath, "");
}
