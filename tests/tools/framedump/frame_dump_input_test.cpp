// Pointer input through the frame dump: a register button of three cells chooses the next
// picture by the cell that was under the pointer when it was clicked, and a link word of
// the text shows its underline while the pointer is over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/image_set_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/framedump/frame_dump_fixture.h"
#include "tools/formats/arc_writer.h"
#include "tools/formats/bal_writer.h"
#include "tools/formats/png_reader.h"
#include "tools/framedump/frame_dump.h"

namespace {

using frame_dump_test::is_bgr;
using frame_dump_test::write_scenario;

// Picture A, B or C as register 3 says after the click; then a line whose second word is a
// link word.
const char8_t kScenario[] = u8R"(
file "R_zizid"
  window "イベント"
  layer 0 0 0 "BG\\A"
  show 0
  regbutton 3 "CURSOR.cells" "pick" "cells"
  .choicewait
  label "pick"
  .if reg 3 = 0
    layer 0 0 0 "BG\\A"
  .endif
  .if reg 3 = 1
    layer 0 0 0 "BG\\B"
  .endif
  .if reg 3 = 2
    layer 0 0 0 "BG\\C"
  .endif
  show 0
  msg 1
  text "ここに[20]言葉がある"
  wait 0
)";

// Red, green and blue pictures (B, G, R bytes).
const uint8_t kPictures[3][3] = {{0, 0, 220}, {0, 220, 0}, {220, 0, 0}};

std::vector<uint8_t> picture(int w, int h, int bits, const uint8_t* bgr) {
  return testing_support::FlatPicture(w, h, bits, 0, 0, bgr[0], bgr[1], bgr[2]);
}

// The sprite file "CURSOR" of the data archive, with a pattern of three 40 x 40 cells side
// by side from (300, 200), in grey levels 60, 120 and 180.
std::vector<uint8_t> cells_sprite() {
  std::vector<uint8_t> palette(1024, 0);
  for (int i = 1; i <= 3; ++i)
    for (int k = 0; k < 3; ++k) palette[size_t(4 * i + k)] = uint8_t(60 * i);
  tools::BalWriter w;
  for (uint8_t i = 1; i <= 3; ++i) {
    tools::BalBitmap cell = tools::BalBitmap::Indexed(40, 40, std::vector<uint8_t>(1600, i), palette);
    cell.flags = 0x30;
    w.Bitmap(cell);
  }
  w.Pattern("cells", {{0, 300, 200, 0}, {1, 340, 200, 0}, {2, 380, 200, 0}});
  return w.Build();
}

// The longest run of underline pixels (yellow) in a row of the text's first line.
int underline(const tools::RgbPicture& p) {
  int longest = 0;
  for (int y = 476; y < 520; ++y) {
    int run = 0;
    for (int x = 0; x < 800; ++x) {
      const uint8_t* rgb = p.At(x, y);
      run = rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 0 ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  return longest;
}

}  // namespace

TEST(FrameDump, RegisterButtonAndLinkWordUnderThePointer) {
  testing_support::TempDir dir;
  ASSERT_EQ(write_scenario(dir, kScenario), "");
  std::string error;
  const uint8_t window[3] = {72, 32, 24};
  tools::ArcWriter data;
  data.Add("DATA", "MainWin.bmp", picture(800, 150, 32, window));
  data.Add("DATA", "Cursor.bal", cells_sprite());
  ASSERT_TRUE(data.Write(dir.File("game.arc")));
  tools::ArcWriter pack;
  pack.Add("BG", "A", picture(800, 600, 24, kPictures[0]));
  pack.Add("BG", "B", picture(800, 600, 24, kPictures[1]));
  pack.Add("BG", "C", picture(800, 600, 24, kPictures[2]));
  ASSERT_TRUE(pack.Write(dir.File("game.bmx")));

  // The pointer crosses the cells (0, 2, then 1), clicks cell 1, and later rests on the
  // link word, which starts after three characters of 25 pixels at x 12.
  tools::FrameDumpRun run;
  std::vector<std::string> args = {
      "--scb",  dir.File("game.scb"), "--arc",  dir.File("game.arc"), "--bmx",   dir.File("game.bmx"),
      "--frames", "30",               "--speed", "0",                 "--move",  "8:320,220",
      "--move", "9:400,220",          "--move", "10:360,220",         "--click", "11:360,220",
      "--move", "25:110,490",         "--dump", "10,24,25",           "--out",   dir.File("f%02d.png")};
  ASSERT_TRUE(tools::ParseFrameDumpArgs(args, run, error)) << error;
  std::vector<std::string> written;
  ASSERT_TRUE(tools::RunFrameDump(run, written, error)) << error;
  ASSERT_EQ(written.size(), 3u);
  tools::RgbPicture choosing, chosen, hovered;
  ASSERT_TRUE(tools::ReadPng(written[0], choosing));
  ASSERT_TRUE(tools::ReadPng(written[1], chosen));
  ASSERT_TRUE(tools::ReadPng(written[2], hovered));

  // Before the click: picture A with the three cells over it.
  const uint8_t grey[3][3] = {{60, 60, 60}, {120, 120, 120}, {180, 180, 180}};
  EXPECT_TRUE(is_bgr(choosing, 100, 100, kPictures[0]));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(is_bgr(choosing, 320 + 40 * i, 220, grey[i])) << i;
  // After it: the picture of cell 1, the cells gone with the old picture.
  EXPECT_TRUE(is_bgr(chosen, 100, 100, kPictures[1]));
  EXPECT_TRUE(is_bgr(chosen, 320, 220, kPictures[1]));
  EXPECT_EQ(underline(chosen), 0);
  // The pointer on the link word underlines its two characters.
  EXPECT_GE(underline(hovered), 50);
  EXPECT_LE(underline(hovered), 52);
}
