// A script menu through the frame dump: the scenario opens it over its picture, the pointer
// moves onto an item (a menu's click acts on the item the last move focused), and the click
// jumps to the label named as the item, whose picture follows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/image_set_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/framedump/frame_dump_fixture.h"
#include "tools/formats/arc_writer.h"
#include "tools/formats/mbf_writer.h"
#include "tools/formats/png_reader.h"
#include "tools/framedump/frame_dump.h"

using testing_support::FlatPicture;

namespace {

using frame_dump_test::is_bgr;
using frame_dump_test::write_scenario;

const char kScenario[] = R"(
file "R_zizid"
  layer 0 0 0 "BG\\A"
  show 0
  .menu "Pick.mbf"
  .choicewait
label "left"
  .menuclose
  layer 0 0 0 "BG\\B"
  show 0
  wait 1000
label "right"
  .menuclose
  layer 0 0 0 "BG\\C"
  show 0
  wait 1000
)";

// B, G, R bytes.
const uint8_t kA[3] = {0, 0, 220}, kB[3] = {0, 220, 0}, kC[3] = {220, 0, 0};
const uint8_t kNormal[3] = {90, 90, 90}, kFocused[3] = {250, 250, 250};

std::vector<uint8_t> flat(int w, int h, int bits, int x, int y, const uint8_t* bgr) {
  return FlatPicture(w, h, bits, int16_t(x), int16_t(y), bgr[0], bgr[1], bgr[2]);
}

}  // namespace

TEST(FrameDump, ScriptMenuJumpsToTheClickedItem) {
  testing_support::TempDir dir;
  ASSERT_EQ(write_scenario(dir, kScenario), "");
  std::string error;
  // Items "left" at (200, 300) and "right" at (500, 300), 100 x 50, grey and white when
  // focused; no base, so the menu lies over the picture.
  tools::MbfWriter menu;
  menu.Add("N_left", flat(100, 50, 32, 200, 300, kNormal))
      .Add("F_left", flat(100, 50, 32, 200, 300, kFocused))
      .Add("N_right", flat(100, 50, 32, 500, 300, kNormal))
      .Add("F_right", flat(100, 50, 32, 500, 300, kFocused));
  tools::ArcWriter data;
  data.Add("DATA", "MainWin.bmp", flat(800, 150, 32, 0, 0, kNormal)).Add("DATA", "Pick.mbf", menu.Build());
  ASSERT_TRUE(data.Write(dir.File("game.arc")));
  tools::ArcWriter pack;
  pack.Add("BG", "A", flat(800, 600, 24, 0, 0, kA))
      .Add("BG", "B", flat(800, 600, 24, 0, 0, kB))
      .Add("BG", "C", flat(800, 600, 24, 0, 0, kC));
  ASSERT_TRUE(pack.Write(dir.File("game.bmx")));

  tools::FrameDumpRun run;
  std::vector<std::string> args = {"--scb",    dir.File("game.scb"), "--arc",   dir.File("game.arc"),
                                   "--bmx",    dir.File("game.bmx"), "--frames", "20",
                                   "--move",   "8:550,320",          "--click", "12:550,320",
                                   "--dump",   "7,8,16",             "--out",   dir.File("f%02d.png")};
  ASSERT_TRUE(tools::ParseFrameDumpArgs(args, run, error)) << error;
  std::vector<std::string> written;
  ASSERT_TRUE(tools::RunFrameDump(run, written, error)) << error;
  ASSERT_EQ(written.size(), 3u);
  tools::RgbPicture open, focused, chosen;
  ASSERT_TRUE(tools::ReadPng(written[0], open));
  ASSERT_TRUE(tools::ReadPng(written[1], focused));
  ASSERT_TRUE(tools::ReadPng(written[2], chosen));

  // The menu over picture A, nothing focused; then the pointer on "right" focuses it.
  EXPECT_TRUE(is_bgr(open, 100, 100, kA));
  EXPECT_TRUE(is_bgr(open, 250, 320, kNormal));
  EXPECT_TRUE(is_bgr(open, 550, 320, kNormal));
  EXPECT_TRUE(is_bgr(focused, 250, 320, kNormal));
  EXPECT_TRUE(is_bgr(focused, 550, 320, kFocused));
  // The click ran "right": picture C, the menu gone with the old picture.
  for (int x : {100, 250, 550}) EXPECT_TRUE(is_bgr(chosen, x, 320, kC)) << x;
}
