// Saves taken in the frame dump and loaded back into a fresh run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scenario/scn_play.h"
#include "tests/support/image_set_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/framedump/frame_dump_fixture.h"
#include "tools/formats/arc_writer.h"
#include "tools/formats/bal_writer.h"
#include "tools/formats/bitmap_writer.h"
#include "tools/formats/png_reader.h"
#include "tools/framedump/frame_dump.h"

namespace {

// A picture, an animation part over it, a framed page of two lines waiting for a click, a
// call pending and music.
const char8_t kScenario[] = u8R"(
file "R_zizid"
  layer 0 0 0 "BG\\A"
  show 0
  music play 2
  parts anim start "walker.walk"
  call "@scene"
  wait 0
file "scene"
  window "イベント"
  msg 1
  text "保存の前の行/c"
  text "二行目で待つ/c"
  text "ロードの後"
  wait 0
  return
)";

std::vector<uint8_t> picture() {
  tools::BitmapWriter w(800, 600, 24);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) w.SetPixel(x, y, {uint8_t(x), uint8_t(y), uint8_t(x ^ y)});
  return w.BuildBM();
}

bool same(const tools::RgbPicture& a, const tools::RgbPicture& b) {
  return a.width == b.width && a.height == b.height && a.rgb == b.rgb;
}

// A sprite file of one 10 x 10 red cell and the animation "walk" that shows it at (300, 300)
// and holds.
std::vector<uint8_t> walker() {
  std::vector<uint8_t> palette(1024, 0);
  palette[4 * 1 + 2] = 200;
  tools::BalWriter w;
  tools::BalBitmap cell = tools::BalBitmap::Indexed(10, 10, std::vector<uint8_t>(100, 1), palette);
  cell.flags = 0x30;
  w.Bitmap(cell).Pattern("at", {{0, 300, 300, 0}});
  w.Animation("walk", {tools::bal_frame(tools::kBalShowPattern, 0, 1), tools::bal_frame(tools::kBalHold, 0, 0)});
  return w.Build();
}

class SavedGame : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(frame_dump_test::write_scenario(dir, kScenario), "");
    tools::ArcWriter pack;
    pack.Add("BG", "A", picture());
    ASSERT_TRUE(pack.Write(dir.File("game.bmx")));
    tools::ArcWriter data;
    data.Add("DATA", "MainWin.bmp", testing_support::FlatPicture(800, 150, 32, 0, 0, 72, 32, 24))
        .Add("PAnm", "walker.bal", walker());
    ASSERT_TRUE(data.Write(dir.File("game.arc")));
  }

  // A run over the game with these options after the archives.
  bool Run(std::vector<std::string> options, std::vector<std::string>& written) {
    std::vector<std::string> args = {"--scb", dir.File("game.scb"), "--bmx", dir.File("game.bmx"),
                                     "--arc", dir.File("game.arc"), "--out", dir.File("f%03d.png")};
    args.insert(args.end(), options.begin(), options.end());
    tools::FrameDumpRun run;
    std::string error;
    EXPECT_TRUE(tools::ParseFrameDumpArgs(args, run, error)) << error;
    const bool ok = tools::RunFrameDump(run, written, error);
    if (!ok) last_error = error;
    return ok;
  }

  testing_support::TempDir dir;
  std::string last_error;
};

// The frame a save was taken at is the frame a fresh run shows after loading it (the
// animation part starts again at the first step), and the loaded game goes on from there.
TEST_F(SavedGame, ALoadedSaveShowsTheFrameItWasTakenAt) {
  std::vector<std::string> taken;
  ASSERT_TRUE(Run({"--frames", "120", "--click", "40:400,300", "--dump", "80,120", "--save",
                   "80:" + dir.File("q.sav")},
                  taken));
  ASSERT_EQ(taken.size(), 2u);
  tools::RgbPicture saved, went_on;
  ASSERT_TRUE(tools::ReadPng(taken[0], saved));
  ASSERT_TRUE(tools::ReadPng(taken[1], went_on));
  EXPECT_EQ(saved.At(305, 305)[0], 200);  // the animation's cell

  std::vector<std::string> loaded_frames;
  ASSERT_TRUE(Run({"--load", dir.File("q.sav"), "--frames", "40", "--dump", "1,40"}, loaded_frames)) << last_error;
  ASSERT_EQ(loaded_frames.size(), 2u);
  tools::RgbPicture loaded, later;
  ASSERT_TRUE(tools::ReadPng(loaded_frames[0], loaded));
  ASSERT_TRUE(tools::ReadPng(loaded_frames[1], later));
  EXPECT_TRUE(same(loaded, saved));
  // Forty frames later both runs still wait on the second line.
  EXPECT_TRUE(same(later, went_on));

  // The loaded game answers a click (the first one after a load is dropped).
  std::vector<std::string> clicked;
  ASSERT_TRUE(Run({"--load", dir.File("q.sav"), "--frames", "60", "--click", "5:400,300", "--click", "10:400,300",
                   "--dump", "60"},
                  clicked));
  tools::RgbPicture third;
  ASSERT_TRUE(tools::ReadPng(clicked[0], third));
  EXPECT_FALSE(same(third, saved));
}

TEST_F(SavedGame, ARefusedSaveIsAnError) {
  dir.Write("bad.sav", std::vector<uint8_t>{'K', 'E', 'S', 'T', 0, 0});
  std::vector<std::string> written;
  EXPECT_FALSE(Run({"--load", dir.File("bad.sav"), "--frames", "1"}, written));
  EXPECT_EQ(last_error, "cannot load the save file " + dir.File("bad.sav"));
  EXPECT_FALSE(Run({"--frames", "1", "--save", "1:" + dir.File("no/such/dir/q.sav")}, written));
}

}  // namespace
