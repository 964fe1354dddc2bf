// The frame dump with the message window's extras: the history view with its scroll bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/image_set_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/arc_writer.h"
#include "tools/formats/png_reader.h"
#include "tools/framedump/frame_dump.h"
#include "tools/scnasm/scn_asm.h"

namespace {

using testing_support::FlatPicture;
using testing_support::ScrollBarGeometry;

bool is_rgb(const tools::RgbPicture& p, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
  const uint8_t* px = p.At(x, y);
  return px[0] == r && px[1] == g && px[2] == b;
}

int count_rgb(const tools::RgbPicture& p, int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += is_rgb(p, x, y, r, g, b);
  return n;
}

// Bright pixels of one row of the layout "History" (26 pixels from y 48).
int bright_in_history_row(const tools::RgbPicture& p, int row) {
  int n = 0;
  for (int y = 48 + 26 * row; y < 48 + 26 * (row + 1); ++y)
    for (int x = 80; x < 740; ++x) n += p.At(x, y)[1] > 160;  // white lines, yellow names
  return n;
}

// The history button opens the view over the dimmed picture with the scroll bar of
// "Data\VscrBar.mbf"; the voiced speaker's lines get their band; the button closes it again.
TEST(FrameDump, ShowsTheHistoryWithItsScrollBar) {
  testing_support::TempDir dir;
  std::vector<uint8_t> scb;
  std::string error;
  ASSERT_TRUE(tools::AssembleScenarioArchive(reinterpret_cast<const char*>(u8R"(
file "R_zizid"
  window "イベント"
  msg 1
  voice 1 3400 1200
  speaker "花子" ""
  text "一行目です"
  text "二行目です"
  page
  msg 2
  text "次の話"
  wait 0
)"),
                                              scb, error))
      << error;
  dir.Write("game.scb", scb);
  tools::ArcWriter data;
  data.Add("DATA", "MainWin.bmp", FlatPicture(800, 150, 32, 0, 0, 72, 32, 24));
  data.Add("DATA", "VscrBar.mbf", testing_support::ScrollBarSet());
  ASSERT_TRUE(data.Write(dir.File("game.arc")));

  tools::FrameDumpRun run;
  ASSERT_TRUE(tools::ParseFrameDumpArgs({"--scb", dir.File("game.scb"), "--arc", dir.File("game.arc"), "--speed", "0",
                                         "--frames", "14", "--history", "10", "--history", "13", "--dump", "9,10,13",
                                         "--out", dir.File("h%02d.png")},
                                        run, error))
      << error;
  std::vector<std::string> written;
  ASSERT_TRUE(tools::RunFrameDump(run, written, error)) << error;
  ASSERT_EQ(written.size(), 3u);
  tools::RgbPicture page, history, closed;
  ASSERT_TRUE(tools::ReadPng(written[0], page));
  ASSERT_TRUE(tools::ReadPng(written[1], history));
  ASSERT_TRUE(tools::ReadPng(written[2], closed));

  EXPECT_TRUE(is_rgb(page, 700, 590, 24, 32, 72));  // the window at its page wait
  // The view: the window gone, the speaker, the two lines and the page end's empty row.
  EXPECT_TRUE(is_rgb(history, 700, 590, 0, 0, 0));
  EXPECT_GT(bright_in_history_row(history, 0), 50);
  EXPECT_GT(bright_in_history_row(history, 1), 50);
  EXPECT_GT(bright_in_history_row(history, 2), 50);
  EXPECT_EQ(bright_in_history_row(history, 3), 0);
  // The band's blue outline, from x 88 to 748.
  EXPECT_GT(count_rgb(history, 88, 0, 748, 600, 0, 0, 255), 2 * 600);
  // The scroll bar: its buttons, and the knob at the top of its track (nothing to scroll).
  using G = ScrollBarGeometry;
  EXPECT_TRUE(is_rgb(history, G::kX + 5, G::kUpY + 5, 200, 0, 0));
  EXPECT_TRUE(is_rgb(history, G::kX + 5, G::kDownY + 5, 200, 0, 0));
  EXPECT_TRUE(is_rgb(history, G::kX + 5, G::kTrackTop + 5, 200, 200, 0));

  EXPECT_EQ(closed.rgb, page.rgb);
}

}  // namespace
