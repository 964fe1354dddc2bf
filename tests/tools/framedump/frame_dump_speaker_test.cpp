// The frame dump with the message window's extras: a speaker's plate and face, a choice
// taken by a click, and the history view with its scroll bar.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/scenario/scn_play.h"
#include "platform/file.h"

#include "tests/support/image_set_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/framedump/frame_dump_fixture.h"
#include "tools/formats/arc_writer.h"
#include "tools/formats/png_reader.h"
#include "tools/framedump/frame_dump.h"

namespace {

using frame_dump_test::bright_in_window_line;
using frame_dump_test::write_scenario;
using testing_support::FaceGeometry;
using testing_support::FlatPicture;
using testing_support::NamePlateGeometry;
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
  ASSERT_EQ(write_scenario(dir, u8R"(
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
            "");
  std::string error;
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

// A speaker's line with the plate of "NAMES" and the face from "FACE\", then two choices in
// the layouts "SELECT1" and "SELECT2"; a click on the second jumps to its label, where the
// speaker goes with the face and the next line is typed.
TEST(FrameDump, ASpeakerLineAndAChoiceTakenByAClick) {
  testing_support::TempDir dir;
  ASSERT_EQ(write_scenario(dir, u8R"(
file "R_zizid"
  window "イベント"
  msg 1
  speaker "花子" "hanako"
  text "どちらにしますか/c"
  choice "はい" "yes"
  choice "いいえ" "no"
  .choicewait
  label "yes"
  event 1
  wait 0
  label "no"
  event 2
  msg 2
  speaker "" ""
  text "いいえですね"
  wait 0
)"),
            "");
  std::string error;
  tools::ArcWriter data;
  data.Add("DATA", "MainWin.bmp", FlatPicture(800, 150, 32, 0, 0, 72, 32, 24));
  data.Add("FACE", "hanako.bmp", testing_support::FacePicture(180));
  ASSERT_TRUE(data.Write(dir.File("game.arc")));
  dir.Write("names.mbf", testing_support::NamePlateSet());

  // The choices' window images outlive the engine that draws them.
  std::unique_ptr<TDIBUnit> select[2];
  tools::FrameDump dump;
  tools::FrameDumpSettings settings;
  settings.scenario_archive = dir.File("game.scb");
  settings.data_archive = dir.File("game.arc");
  settings.text_speed = 0;
  ASSERT_TRUE(dump.Open(settings, error)) << error;
  TDIBBox& box = dump.Box();
  for (int i = 0; i < 2; ++i) {
    select[i] = std::make_unique<TDIBUnit>();
    select[i]->Create(300, 40, 32);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 300; ++x) {
        uint8_t* p = TDIBBox::PixelAddress(select[i].get(), x, y);
        p[0] = 40, p[1] = uint8_t(60 + 60 * i), p[2] = 20, p[3] = 255;
      }
    tagTXTLAYOUT* l = box.NewTextLayout();
    l->Name = "SELECT" + std::to_string(i + 1);
    l->Font->Name = "ＭＳ ゴシック";
    l->Font->Height = -24;
    l->X = 10, l->Y = 8, l->Columns = 10, l->Rows = 1, l->CharSpacing = 1;
    l->WindowImage = select[i].get();
    l->ImageX = 250, l->ImageY = 150 + 60 * i;
    box.UpdateLayoutRect(l);
    box.AttachFontCache(l, 1024);
  }
  int fd = platform::file_open_read(dir.File("names.mbf"));
  ASSERT_NE(box.LoadMBF(dir.File("names.mbf"), fd, "NAMES"), nullptr);
  std::vector<int32_t> events;
  dump.Player().OnScriptEvent = [&](int32_t v) { events.push_back(v); };
  dump.Start("R_zizid");

  const std::vector<tools::FrameInput> inputs = {{tools::FrameInput::kLeftClick, 6, 400, 500, 0},
                                                 {tools::FrameInput::kLeftClick, 10, 300, 230, 0}};
  std::vector<tools::RgbPicture> shots;
  for (int32_t frame = 1; frame <= 14; ++frame) {
    for (const tools::FrameInput& in : inputs)
      if (in.frame == frame) dump.Deliver(in);
    dump.RunFrame();
    if (frame == 5 || frame == 8 || frame == 14) {
      const std::string path = dir.File("s" + std::to_string(frame) + ".png");
      ASSERT_TRUE(dump.WriteScreen(path, error)) << error;
      shots.emplace_back();
      ASSERT_TRUE(tools::ReadPng(path, shots.back()));
    }
  }
  const tools::RgbPicture &line = shots[0], &choices = shots[1], &taken = shots[2];
  using P = NamePlateGeometry;
  const int face_x = FaceGeometry::kX + 50, face_y = FaceGeometry::kY + 50;

  // The line waits for its click under the speaker's plate and face.
  EXPECT_TRUE(is_rgb(line, P::kX + 10, P::kY + 15, 0, 0, P::kHanakoBlue));
  EXPECT_TRUE(is_rgb(line, P::kX + 100, P::kY + 15, 0, 0, 0));  // the rest of the area: the picture
  EXPECT_TRUE(is_rgb(line, face_x, face_y, 0, 200, 180));
  EXPECT_GT(bright_in_window_line(line, 0), 100);
  EXPECT_TRUE(is_rgb(line, 400, 170, 0, 0, 0));

  // The choices over the picture, each in its own layout's image.
  EXPECT_TRUE(is_rgb(choices, 540, 185, 20, 60, 40));
  EXPECT_TRUE(is_rgb(choices, 540, 245, 20, 120, 40));
  EXPECT_TRUE(is_rgb(choices, face_x, face_y, 0, 200, 180));
  EXPECT_GT(count_rgb(choices, 250, 150, 550, 190, 255, 255, 255), 40);  // the labels in white
  EXPECT_GT(count_rgb(choices, 250, 210, 550, 250, 255, 255, 255), 40);
  EXPECT_EQ(dump.Player().State.ButtonCount(), 0);  // taken and cleared by frame 14

  // The second choice jumped to "no": the choices and the face are gone, the next line typed.
  EXPECT_EQ(events, std::vector<int32_t>{2});
  EXPECT_FALSE(is_rgb(taken, 540, 185, 20, 60, 40));
  EXPECT_FALSE(is_rgb(taken, 540, 245, 20, 120, 40));
  EXPECT_TRUE(is_rgb(taken, face_x, face_y, 0, 0, 0));
  EXPECT_TRUE(dump.Player().ButtonList.empty());
  EXPECT_GT(bright_in_window_line(taken, 0), 100);
  EXPECT_EQ(bright_in_window_line(taken, 1), 0);

  const std::string keep = testing_support::TestOutputDir() + "/frame_dump_choices.png";
  std::remove(keep.c_str());
  std::rename(dir.File("s8.png").c_str(), keep.c_str());
}

}  // namespace
