/*
 * Builds a small game directory out of generated data, so that tests need no real game assets. The
 * set functions lay out flat pictures with a menu writer and return the finished bytes. WriteGame
 * packs those bytes into archives, adds the scenario, voice and music files, and follows the
 * GameFiles flags on what to leave out. Nothing is shared between calls. Positions come from the
 * header's constants, which the tests also use to aim presses and moves.
 */
#include "tests/program/game_dir.h"

#include <algorithm>

#include "platform/file.h"
#include "tests/support/image_set_fixtures.h"
#include "tools/formats/arc_writer.h"
#include "tools/formats/mbf_writer.h"
#include "tools/formats/wave_writer.h"
#include "tools/formats/wsm_writer.h"
#include "tools/scnasm/scn_asm.h"

namespace shell_test {

const char8_t kDefaultScenario[] = u8R"(
file "R_zizid"
  window "イベント"
  msg 1
  text "はじめの行/c"
  text "つぎの行"
  page
  msg 2
  text "おわり"
  page
)";

namespace {

bool write(const std::string& path, const std::vector<uint8_t>& bytes) {
  return platform::write_whole_file(path, bytes.data(), bytes.size());
}

}  // namespace

// The position comes last here but before the colour in FlatPicture, so the arguments are
// reordered. Colours are blue, green, red in both.
std::vector<uint8_t> SolidPicture(int32_t w, int32_t h, int bits, uint8_t b, uint8_t g, uint8_t r, int16_t x,
                                  int16_t y) {
  return testing_support::FlatPicture(w, h, bits, x, y, b, g, r);
}

std::vector<uint8_t> SysMenuSet() {
  tools::MbfWriter w;
  w.Base(SolidPicture(kSysMenuW, kSysMenuH, 32, 90, 60, 30, kSysMenuX, kSysMenuY));
  for (int i = 0; i < 6; ++i) {
    std::string name = "item" + std::to_string(i);
    // Items are 30 high at a step of 38: item 3 covers y 304 to 333, and item 5 ends at 409, still
    // inside the base, which ends at 419.
    int16_t y = int16_t(kSysMenuY + 10 + 38 * i);
    w.Add("N_" + name, SolidPicture(180, 30, 24, 120, uint8_t(40 * i), 40, kSysMenuX + 10, y));
    // The F_ look differs from the N_ look only in its blue, 240 against 120, while green tells
    // the items apart.
    w.Add("F_" + name, SolidPicture(180, 30, 24, 240, uint8_t(40 * i), 40, kSysMenuX + 10, y));
  }
  return w.Build();
}

std::vector<uint8_t> DialogSet() {
  tools::MbfWriter w;
  w.Base(SolidPicture(kDialogW, kDialogH, 32, 200, 200, 220, kDialogX, kDialogY));
  const int16_t xs[] = {kDialogYesX, kDialogNoX};
  // The order of adding makes YES item 0 and NO item 1. Red is 120 for YES and 180 for NO; the F_
  // look raises only green.
  for (int i = 0; i < 2; ++i) {
    std::string name = i == 0 ? "YES" : "NO";
    const uint8_t red = uint8_t(120 + 60 * i);
    w.Add("N_" + name, SolidPicture(kDialogButtonW, kDialogButtonH, 24, 60, 60, red, xs[i], kDialogButtonY));
    w.Add("F_" + name, SolidPicture(kDialogButtonW, kDialogButtonH, 24, 60, 200, red, xs[i], kDialogButtonY));
  }
  return w.Build();
}

// Unlike the system menu, the bar has no base picture. Button 7 starts at x 736 and ends at 775.
std::vector<uint8_t> WinMenuSet() {
  tools::MbfWriter w;
  for (int i = 0; i < 8; ++i) {
    std::string name = "btn" + std::to_string(i);
    int16_t x = int16_t(kBarX + kBarStep * i);
    w.Add("N_" + name, SolidPicture(kBarW, kBarH, 24, uint8_t(20 * i), 100, 100, x, kBarY));
    w.Add("F_" + name, SolidPicture(kBarW, kBarH, 24, uint8_t(20 * i), 200, 200, x, kBarY));
    // Only buttons 3 and 4 have a third look, S_.
    if (i == 3 || i == 4) w.Add("S_" + name, SolidPicture(kBarW, kBarH, 24, uint8_t(20 * i), 250, 30, x, kBarY));
  }
  return w.Build();
}

std::vector<uint8_t> ScrollBarSet() {
  tools::MbfWriter w;
  w.Add("N_UP", SolidPicture(26, 26, 24, 200, 200, 200, 709, 12));
  w.Add("N_DOWN", SolidPicture(26, 26, 24, 200, 200, 200, 709, 562));
  // The two knob pictures mark the ends of the track: each stays 4 pixels clear of its arrow, 38
  // to 42 at the top and 558 to 562 at the bottom.
  w.Add("NV_KNOB", SolidPicture(26, 44, 24, 150, 150, 150, 709, 42));
  w.Add("SV_KNOB", SolidPicture(26, 44, 24, 150, 150, 150, 709, 514));
  return w.Build();
}

std::vector<std::string> ConfigButtonNames() {
  std::vector<std::string> names = {"RSKIP", "ASKIP", "MSG_Q", "MSG_F", "MSG_N", "MSG_S", "FONT_N", "FONT_P",
                                    "BGM_ON", "BGM_OFF", "SE_ON", "SE_OFF", "VOICE_ON", "VOICE_OFF", "EFF_N",
                                    "EFF_F", "CUR_N", "CUR_S", "SCREEN", "WINDOW", "RETURN", "TITLE"};
  // Adds AUTO_00 to AUTO_09 and likewise for the other prefixes: 40 names after the 22 above, 62
  // in all.
  for (const char* prefix : {"AUTO_", "BGM_", "SE_", "VOICE_"})
    for (int i = 0; i < 10; ++i) names.push_back(prefix + std::string("0") + std::to_string(i));
  return names;
}

// Names in left_out that the table lacks are ignored, and extra names are added without a check
// for duplicates.
std::vector<uint8_t> ConfigSet(const std::vector<std::string>& left_out, const std::vector<std::string>& extra) {
  std::vector<std::string> names;
  for (const std::string& n : ConfigButtonNames())
    if (std::find(left_out.begin(), left_out.end(), n) == left_out.end()) names.push_back(n);
  names.insert(names.end(), extra.begin(), extra.end());
  tools::MbfWriter w;
  w.Base(SolidPicture(440, 200, 24, 40, 30, 20, 10, 10));
  for (size_t i = 0; i < names.size(); ++i) {
    // The place follows from the index after filtering, so leaving a button out moves all later
    // ones up. With the full table the last button, index 61, lies at (60, 140).
    int16_t x = int16_t(20 + 40 * (i % 10)), y = int16_t(20 + 20 * (i / 10));
    // Shades are distinct up to index 85 (255); from 86 on they wrap round and repeat.
    uint8_t shade = uint8_t(i * 3);
    w.Add("N_" + names[i], SolidPicture(kConfigButtonW, kConfigButtonH, 24, shade, 90, 90, x, y));
    w.Add("S_" + names[i], SolidPicture(kConfigButtonW, kConfigButtonH, 24, shade, 220, 60, x, y));
  }
  return w.Build();
}

std::vector<uint8_t> WindowPicture() { return SolidPicture(800, 150, 32, 72, 32, 24); }

std::vector<uint8_t> MusicContainer() {
  tools::WsmWriter w;
  // A tenth of a second of silence: 4410 frames of 4 bytes, two 16-bit channels each.
  int sound = w.AddSound(tools::pcm_wave(44100, 2, 16, std::vector<uint8_t>(4410 * 4, 0)));
  w.AddTrack("bgm01", "track one", {{sound, 99}});
  return w.Build();
}

bool WriteGame(const std::string& dir, const GameFiles& files) {
  bool ok = true;
  if (files.scenario_archive) {
    std::vector<uint8_t> scb;
    std::string error;
    // An empty scenario selects the default one. When assembly fails, no scenario archive is
    // written, but the other files still are.
    ok = tools::AssembleScenarioArchive(files.scenario.empty() ? std::string(reinterpret_cast<const char*>(kDefaultScenario)) : files.scenario, scb, error) &&
         write(dir + "/KESO_zizid.SCB", scb) && ok;
  }
  if (files.data_archive) {
    tools::ArcWriter data;
    data.Add("DATA", "MainWin.bmp", WindowPicture());
    if (files.sys_menu) data.Add("DATA", "SysMenu.mbf", SysMenuSet());
    if (files.win_menu) data.Add("DATA", "WinMenu.mbf", WinMenuSet());
    if (files.cursor) data.Add("DATA", "cursor.bal", testing_support::CursorSprite());
    if (files.dialogs) {
      data.Add("DATA", "タイトルダイアログ.mbf", DialogSet());
      data.Add("DATA", "終了ダイアログ.mbf", DialogSet());
    }
    data.Add("DATA", "VscrBar.mbf", ScrollBarSet());
    if (files.config_menu) data.Add("DATA", "コンフィグ.mbf", ConfigSet(files.config_left_out, files.config_extra));
    for (const ArchiveEntry& e : files.more_data) data.Add(e.folder, e.name, e.data);
    // The write stands before "&& ok" so that it runs even after an earlier failure; the other way
    // round, one failure would skip the rest.
    ok = data.Write(dir + "/KESO_zizid.ARC") && ok;
  }
  if (files.image_pack) {
    tools::ArcWriter images;
    images.Add("BG", "black", SolidPicture(800, 600, 24, 0, 0, 0));
    for (const ArchiveEntry& e : files.more_images) images.Add(e.folder, e.name, e.data);
    ok = images.Write(dir + "/KESO_zizid.BMX") && ok;
  }
  if (files.voice_pack) ok = write(dir + "/KESO_zizid.VPK", std::vector<uint8_t>(64, 0)) && ok;
  if (files.music) ok = write(dir + "/KESO_zizid.WSM", MusicContainer()) && ok;
  return ok;
}

}  // namespace shell_test
