// The frame dump: a scenario run with the real engine, its frames written as PNG files.
#include "tools/framedump/frame_dump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/scenario/scn_play.h"
#include "tests/support/image_set_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/framedump/frame_dump_fixture.h"
#include "tools/formats/arc_writer.h"
#include "tools/formats/png_reader.h"

namespace {

using frame_dump_test::bright_in_window_line;
using frame_dump_test::write_scenario;

// A framed window, three lines with a click wait after the first and a page wait after the
// third, then the next message.
const char8_t kScenario[] = u8R"(
file "R_zizid"
  window "イベント"
  msg 1
  text "一行目の文/c"
  text "二行目です"
  text "三行目"
  page
  msg 2
  text "次の話"
  wait 0
)";

// Cursor pixels inside a rectangle.
int red_in(const tools::RgbPicture& p, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += p.At(x, y)[0] == 200 && p.At(x, y)[1] == 0;
  return n;
}

TEST(FrameDump, TypesAScenarioIntoItsWindow) {
  testing_support::TempDir dir;
  ASSERT_EQ(write_scenario(dir, kScenario), "");
  std::string error;
  tools::ArcWriter data;
  // The message window, a dark opaque picture, and a 4 x 4 red cell for both cursors.
  data.Add("DATA", "MainWin.bmp", testing_support::FlatPicture(800, 150, 32, 0, 0, 72, 32, 24));
  data.Add("DATA", "Cursor.bal", testing_support::CursorSprite());
  ASSERT_TRUE(data.Write(dir.File("game.arc")));

  tools::FrameDumpRun run;
  std::vector<std::string> args = {"--scb",   dir.File("game.scb"), "--arc",  dir.File("game.arc"),
                                   "--frames", "160",               "--speed", "1",
                                   "--click", "40:400,300",         "--click", "100:400,300",
                                   "--dump",  "39,99,160",          "--out",  dir.File("f%03d.png")};
  ASSERT_TRUE(tools::ParseFrameDumpArgs(args, run, error)) << error;
  std::vector<std::string> written;
  ASSERT_TRUE(tools::RunFrameDump(run, written, error)) << error;
  ASSERT_EQ(written, (std::vector<std::string>{dir.File("f039.png"), dir.File("f099.png"), dir.File("f160.png")}));

  tools::RgbPicture clicked, paged, next;
  ASSERT_TRUE(tools::ReadPng(written[0], clicked));
  ASSERT_TRUE(tools::ReadPng(written[1], paged));
  ASSERT_TRUE(tools::ReadPng(written[2], next));
  ASSERT_EQ(clicked.width, 800);
  ASSERT_EQ(clicked.height, 600);
  // The window image under the text, and the first line waiting for its click.
  EXPECT_EQ(clicked.At(700, 590)[0], 24);
  EXPECT_EQ(clicked.At(700, 590)[2], 72);
  EXPECT_GT(bright_in_window_line(clicked, 0), 100);
  EXPECT_EQ(bright_in_window_line(clicked, 1), 0);
  // The click cursor 8 pixels after the fifth character, the text still under it.
  EXPECT_EQ(red_in(clicked, 12 + 5 * 25 + 8, 476, 12 + 5 * 25 + 12, 480), 16);
  EXPECT_EQ(red_in(clicked, 0, 0, 800, 600), 16);
  // The full page at its page wait.
  EXPECT_GT(bright_in_window_line(paged, 0), 100);
  EXPECT_GT(bright_in_window_line(paged, 1), 100);
  EXPECT_GT(bright_in_window_line(paged, 2), 100);
  // The page cursor in the last cell of the last line, placed by the font's cell height (26)
  // rather than its size; the click cursor is gone.
  EXPECT_EQ(red_in(paged, 12 + 24 * 25, 476 + 3 * 30, 12 + 24 * 25 + 4, 476 + 3 * 30 + 4), 16);
  EXPECT_EQ(red_in(paged, 0, 0, 800, 600), 16);
  // The next message on a cleared page.
  EXPECT_GT(bright_in_window_line(next, 0), 100);
  EXPECT_EQ(bright_in_window_line(next, 1), 0);
  EXPECT_EQ(bright_in_window_line(next, 2), 0);
  EXPECT_EQ(red_in(next, 0, 0, 800, 600), 0);

  // The full page stays for a person to look at.
  const std::string keep = testing_support::TestOutputDir() + "/frame_dump_page.png";
  std::remove(keep.c_str());
  EXPECT_EQ(std::rename(written[1].c_str(), keep.c_str()), 0);
}

// A start file the scenario archive lacks is an error, not a run that ends at once.
TEST(FrameDump, MissingStartFileFails) {
  testing_support::TempDir dir;
  ASSERT_EQ(write_scenario(dir, kScenario), "");
  std::string error;
  tools::FrameDumpRun run;
  ASSERT_TRUE(tools::ParseFrameDumpArgs({"--scb", dir.File("game.scb"), "--start", "nofile", "--dump", "0,1", "--out",
                                         dir.File("f%d.png")},
                                        run, error))
      << error;
  std::vector<std::string> written;
  EXPECT_FALSE(tools::RunFrameDump(run, written, error));
  EXPECT_EQ(error, "the scenario archive has no file nofile");
  EXPECT_TRUE(written.empty());
}

// The engine stepped directly: frames, inputs and the end of the scenario.
TEST(FrameDump, StepsFramesOnItsClock) {
  testing_support::TempDir dir;
  ASSERT_EQ(write_scenario(dir, "file \"s\"\nwait 3\nwait 0\n", "s.scb"), "");
  std::string error;
  tools::FrameDump dump;
  tools::FrameDumpSettings settings;
  settings.scenario_archive = dir.File("s.scb");
  ASSERT_TRUE(dump.Open(settings, error)) << error;
  dump.Start("s");
  const uint32_t t0 = dump.Clock().NowMs();
  for (int i = 0; i < 5; ++i) dump.RunFrame();
  EXPECT_EQ(dump.Clock().NowMs() - t0, 5u * 33);
  EXPECT_EQ(dump.FrameCount(), 5);
  EXPECT_EQ(dump.Player().WaitState, TScnPlay::kWaitAdvance);
  EXPECT_FALSE(dump.Ended());
  dump.Deliver({tools::FrameInput::kKeyDown, 6, 0, 0, 13});  // Enter
  dump.RunFrame();
  dump.RunFrame();
  EXPECT_TRUE(dump.Ended());

  settings.scenario_archive = dir.File("missing.scb");
  tools::FrameDump missing;
  EXPECT_FALSE(missing.Open(settings, error));
  EXPECT_NE(error.find("missing.scb"), std::string::npos);
}

TEST(FrameDump, Arguments) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
  };
  const Case cases[] = {
      {{"--scb", "a.scb"}, true},
      {{"--frames", "10"}, false},  // no archive
      {{"--scb", "a.scb", "--click", "0:1,2"}, false},
      {{"--scb", "a.scb", "--click", "3:1"}, false},
      {{"--scb", "a.scb", "--dump", "1,x"}, false},
      {{"--scb", "a.scb", "--frames"}, false},
      {{"--scb", "a.scb", "--bogus", "1"}, false},
      {{"--scb", "a.scb", "--history", "2", "--wheelup", "3", "--wheeldown", "4"}, true},
      {{"--scb", "a.scb", "--history", "0"}, false},
      {{"--scb", "a.scb", "--wheeldown", "x"}, false},
      {{"--scb", "a.scb", "--save", "0:a.sav", "--save", "3:b.sav", "--load", "c.sav"}, true},
      {{"--scb", "a.scb", "--save", "a.sav"}, false},
      {{"--scb", "a.scb", "--save", "-1:a.sav"}, false},
      {{"--scb", "a.scb", "--save", "2:"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    tools::FrameDumpRun run;
    std::string error;
    EXPECT_EQ(tools::ParseFrameDumpArgs(c.args, run, error), c.ok);
    EXPECT_EQ(error.empty(), c.ok);
  }
  tools::FrameDumpRun run;
  std::string error;
  ASSERT_TRUE(tools::ParseFrameDumpArgs({"--scb", "a.scb", "--frames", "9", "--every", "4", "--dump", "0,1", "--key",
                                         "2:17", "--rclick", "5:10,20", "--speed", "0", "--auto"},
                                        run, error));
  EXPECT_EQ(run.frames, 9);
  EXPECT_EQ(run.dumps, (std::vector<int32_t>{0, 1, 4, 8}));
  ASSERT_EQ(run.inputs.size(), 2u);
  EXPECT_EQ(run.inputs[0].kind, tools::FrameInput::kKeyDown);
  EXPECT_EQ(run.inputs[0].key, 17);
  EXPECT_EQ(run.inputs[1].kind, tools::FrameInput::kRightClick);
  EXPECT_EQ(run.inputs[1].y, 20);
  EXPECT_EQ(run.settings.text_speed, 0);
  EXPECT_TRUE(run.settings.auto_mode);
  // Arguments come as UTF-8; paths become program paths, CP932.
  auto utf8 = [](std::u8string_view s) { return std::string(reinterpret_cast<const char*>(s.data()), s.size()); };
  ASSERT_TRUE(tools::ParseFrameDumpArgs({"--scb", "a.scb", "--save", utf8(u8"3:セーブ.sav"), "--load", utf8(u8"ロード.sav")},
                                        run, error));
  ASSERT_EQ(run.saves.size(), 1u);
  EXPECT_EQ(run.saves[0].frame, 3);
  EXPECT_EQ(run.saves[0].path, "セーブ.sav");
  EXPECT_EQ(run.load, "ロード.sav");
  EXPECT_FALSE(tools::ParseFrameDumpArgs({"--help"}, run, error));
  EXPECT_TRUE(error.empty());

  EXPECT_EQ(tools::FrameDumpPath("out/f%04d.png", 7), "out/f0007.png");
  EXPECT_EQ(tools::FrameDumpPath("f%d_%s.png", 12), "f12_%s.png");
  EXPECT_EQ(tools::FrameDumpPath("f%s%3d.png", 5), "f%s  5.png");
  EXPECT_EQ(tools::FrameDumpPath("dir.x/frame.png", 3), "dir.x/frame-0003.png");
  EXPECT_EQ(tools::FrameDumpPath("dir.x/frame", 3), "dir.x/frame-0003");
}

}  // namespace
