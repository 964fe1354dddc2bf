#pragma once
// A small game directory built by the format writers: the scenario archive, the data
// archive with the shell's menus, cursor and window picture, the image pack, the voice
// pack and the music container, named as the shell looks for them. Files can be left out
// or moved to another directory (a mounted disc) to show what the start-up does then.
#include <cstdint>
#include <string>
#include <vector>

namespace shell_test {

// An entry of an archive: its folder, its name and its bytes.
struct ArchiveEntry {
  std::string folder;
  std::string name;
  std::vector<uint8_t> data;
};

struct GameFiles {
  bool scenario_archive = true;
  bool data_archive = true;
  bool image_pack = true;
  bool voice_pack = true;
  bool music = true;
  // Entries of the data archive.
  bool sys_menu = true;
  bool win_menu = true;
  bool cursor = true;
  bool config_menu = true;
  // Buttons the configuration screen's set leaves out, and further ones it adds.
  std::vector<std::string> config_left_out;
  std::vector<std::string> config_extra;
  bool dialogs = true;  // "タイトルダイアログ.mbf" and "終了ダイアログ.mbf"
  // The scenario source, UTF-8 (u8 literals: plain literals are CP932 here); the default
  // shows one page in the framed window.
  std::string scenario;
  // Further entries of the data archive and of the image pack.
  std::vector<ArchiveEntry> more_data;
  std::vector<ArchiveEntry> more_images;
};

// The default scenario: "R_zizid" opens the window of "イベント", types a line with a click
// wait, and waits at the end of its page.
extern const char8_t kDefaultScenario[];

// Writes the files into dir (which must exist); false when one cannot be written.
bool WriteGame(const std::string& dir, const GameFiles& files = GameFiles());

// Pictures and sets that the game's files hold, for tests that check what was drawn.
// The system menu: a 200 x 240 base at (300, 180) and six items; the bar: eight 40 x 20
// buttons from (400, 420) to the right, each with its own colour.
constexpr int32_t kSysMenuX = 300, kSysMenuY = 180, kSysMenuW = 200, kSysMenuH = 240;
constexpr int32_t kBarX = 400, kBarY = 420, kBarStep = 48, kBarW = 40, kBarH = 20;
// A dialog: a 400 x 170 base at (200, 215) and two 160 x 50 buttons on it, item 0 (yes) at
// (220, 300) and item 1 (no) at (420, 300).
constexpr int32_t kDialogX = 200, kDialogY = 215, kDialogW = 400, kDialogH = 170;
constexpr int32_t kDialogYesX = 220, kDialogNoX = 420, kDialogButtonY = 300, kDialogButtonW = 160, kDialogButtonH = 50;
std::vector<uint8_t> SysMenuSet();
std::vector<uint8_t> DialogSet();
std::vector<uint8_t> WinMenuSet();
// The configuration screen: every button of its table (less those left out, plus the
// extra ones), each a 30 x 16 picture with a normal and a checked look, in rows of ten from
// (20, 20), 40 pixels apart across and 20 down, over a 440 x 200 base at (10, 10).
constexpr int32_t kConfigButtonW = 30, kConfigButtonH = 16;
std::vector<std::string> ConfigButtonNames();
std::vector<uint8_t> ConfigSet(const std::vector<std::string>& left_out = {},
                               const std::vector<std::string>& extra = {});
std::vector<uint8_t> ScrollBarSet();
std::vector<uint8_t> WindowPicture();
std::vector<uint8_t> MusicContainer();
// A picture of one colour as a "BM" record, placed at (x, y); 32-bit pictures are opaque.
std::vector<uint8_t> SolidPicture(int32_t w, int32_t h, int bits, uint8_t b, uint8_t g, uint8_t r, int16_t x = 0,
                                  int16_t y = 0);

}  // namespace shell_test
