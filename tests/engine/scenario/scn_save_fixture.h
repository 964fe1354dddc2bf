#pragma once
// A player with everything a save names: the window fixture's layouts, the picture pack of
// the layer tests, and a data archive of its own; "NAMES", a sprite file and a parts set
// registered in the compositor.
//
// Data archive (on disk):
//   FACE\hanako.bmp   the face of the speaker fixtures
//   data\menu.mbf     a script menu: a full-screen base, items "A" at (100, 100) and "B" at
//                     (100, 200), 40 x 20, normal red and focused green
//   PAnm\walker.bal   a sprite file with the animation "walk" (cell 0 at (300, 300), held)
//   data\set.mbf      an image-set button: unit 0 focused, unit 1 normal, at (10, 10)
// Registered in the compositor:
//   "NAMES"           the speaker fixtures' name plates
//   "SPR"             three 10 x 10 cells, pattern "row" at (100, 100) .. (120, 100),
//                     animations "look0" .. "look2" that show one cell and hold
//   "ITEMS"           a parts set: unit "star", 20 x 20 yellow at (600, 100)
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/imageset/mbf.h"
#include "engine/presentation/menu/menu_man.h"
#include "engine/presentation/sprite/bal.h"
#include "engine/scenario/scn_play.h"
#include "engine/scenario/scn_save_block.h"
#include "platform/file.h"
#include "tests/engine/scenario/scn_picture_fixture.h"
#include "tests/engine/scenario/scn_window_fixture.h"
#include "tests/support/image_set_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/arc_writer.h"
#include "tools/formats/bal_writer.h"
#include "tools/formats/mbf_writer.h"

namespace scn_test {

constexpr size_t kThumb = 57600;

// Three 10 x 10 cells in red, green and blue, the pattern "row" of the three side by side
// from (x, y), and an animation per name that shows cell i and holds.
inline std::vector<uint8_t> sprite_file(const std::vector<std::string>& animations, int16_t x, int16_t y) {
  std::vector<uint8_t> palette(1024, 0);
  const uint8_t colours[3][3] = {{0, 0, 200}, {0, 200, 0}, {200, 0, 0}};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) palette[size_t(4 * (i + 1) + k)] = colours[i][k];
  tools::BalWriter w;
  for (uint8_t i = 1; i <= 3; ++i) {
    tools::BalBitmap cell = tools::BalBitmap::Indexed(10, 10, std::vector<uint8_t>(100, i), palette);
    cell.flags = 0x30;
    w.Bitmap(cell);
  }
  w.Pattern("row", {{0, x, y, 0}, {1, int16_t(x + 10), y, 0}, {2, int16_t(x + 20), y, 0}});
  for (size_t i = 0; i < animations.size(); ++i)
    w.Animation(animations[i], {tools::bal_frame(tools::kBalShowCell, uint16_t(i % 3), 1),
                                tools::bal_frame(tools::kBalHold, 0, 0)});
  return w.Build();
}

inline std::vector<uint8_t> menu_set() {
  using testing_support::FlatPicture;
  tools::MbfWriter set;
  set.Base(FlatPicture(800, 600, 24, 0, 0, 60, 30, 90))
      .Add("N_A", FlatPicture(40, 20, 32, 100, 100, 0, 0, 200))
      .Add("F_A", FlatPicture(40, 20, 32, 100, 100, 0, 200, 0))
      .Add("N_B", FlatPicture(40, 20, 32, 100, 200, 0, 0, 200))
      .Add("F_B", FlatPicture(40, 20, 32, 100, 200, 0, 200, 0));
  return set.Build();
}

// An image-set button's looks: unit 0 focused (blue) and unit 1 normal (red), 20 x 10 at
// (10, 10).
inline std::vector<uint8_t> button_set() {
  using testing_support::FlatPicture;
  tools::MbfWriter set;
  set.Add("F_GO", FlatPicture(20, 10, 24, 10, 10, 200, 0, 0)).Add("N_GO", FlatPicture(20, 10, 24, 10, 10, 0, 0, 200));
  return set.Build();
}

class SaveFixture : public WindowFixture {
 public:
  explicit SaveFixture(std::string_view source) : WindowFixture(source) {
    player.ImageArchive = std::make_unique<TArcLoad>();
    EXPECT_TRUE(player.ImageArchive->Open(image_pack_path()));
    tools::ArcWriter arc;
    arc.Add("FACE", "hanako.bmp", testing_support::FacePicture(40))
        .Add("data", "menu.mbf", menu_set())
        .Add("PAnm", "walker.bal", sprite_file({"walk"}, 300, 300))
        .Add("data", "set.mbf", button_set());
    EXPECT_TRUE(arc.Write(dir.File("data.arc")));
    player.DataArchive = std::make_unique<TArcLoad>();
    EXPECT_TRUE(player.DataArchive->Open(dir.File("data.arc")));
    Register("names.mbf", testing_support::NamePlateSet(), "NAMES");
    tools::MbfWriter items;
    items.Add("star", testing_support::FlatPicture(20, 20, 24, 600, 100, 0, 220, 220));
    Register("items.mbf", items.Build(), "ITEMS");
    dir.Write("spr.bal", sprite_file({"look0", "look1", "look2"}, 100, 100));
    int fd = platform::file_open_read(dir.File("spr.bal"));
    EXPECT_GE(fd, 0);
    box.LoadBal(fd, "SPR");
    player.SetTextSpeed(0);
  }

  void Register(const std::string& file, const std::vector<uint8_t>& bytes, const std::string& name) {
    dir.Write(file, bytes);
    int fd = platform::file_open_read(dir.File(file));
    EXPECT_GE(fd, 0);
    box.LoadMBF(dir.File(file), fd, name);
  }

  // Frames until the player waits for the user (or max frames ran).
  void RunToWait(int max = 200) {
    for (int n = 0; n < max; ++n) {
      Frame();
      const int32_t w = player.WaitState;
      if (w == TScnPlay::kWaitClick || w == TScnPlay::kWaitPage || w == TScnPlay::kWaitChoice ||
          w == TScnPlay::kWaitEnded || (w == TScnPlay::kWaitAdvance && !player.Running))
        return;
    }
  }
  void Click() {
    player.MouseDown(0, 0, 790, 590);
    RunToWait();
  }

  // The block the player builds now.
  std::vector<uint8_t> Build(const char* comment = nullptr) {
    player.BuildSaveData(comment);
    return player.SaveBlock;
  }
  ScnSaveBlock View(std::vector<uint8_t>& bytes) const { return ScnSaveBlock(bytes.data(), bytes.size(), kThumb); }

  std::string SavePath(const std::string& name = "save.sav") const { return dir.File(name); }
  void Write(const std::string& path, const std::vector<uint8_t>& bytes) const {
    ASSERT_TRUE(platform::write_whole_file(path, bytes.data(), bytes.size()));
  }

  testing_support::TempDir dir;
};

}  // namespace scn_test
