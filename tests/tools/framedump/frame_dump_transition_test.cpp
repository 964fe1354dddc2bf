// A cross-fade and a rule wipe between two full-screen pictures of an image pack, seen
// midway through the frame dump.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/tools/framedump/frame_dump_fixture.h"
#include "tools/formats/arc_writer.h"
#include "tools/formats/bitmap_writer.h"
#include "tools/framedump/frame_dump.h"
#include "tools/formats/png_reader.h"

namespace {

using frame_dump_test::write_scenario;

constexpr int kW = 800, kH = 600;

// Blue, green and red of the two pictures at (x, y): blue follows x in A and runs against
// it in B, red tells them apart.
void colour_a(int x, int y, uint8_t* bgr) { bgr[0] = uint8_t(x), bgr[1] = uint8_t(y), bgr[2] = 10; }
void colour_b(int x, int y, uint8_t* bgr) { bgr[0] = uint8_t(255 - x), bgr[1] = uint8_t(x + y), bgr[2] = 200; }

template <class Paint>
std::vector<uint8_t> picture(int bits, Paint paint) {
  tools::BitmapWriter w(kW, kH, bits);
  for (int y = 0; y < kH; ++y) {
    uint8_t* row = w.Pixels().data() + size_t(kH - 1 - y) * w.Stride();
    for (int x = 0; x < kW; ++x) paint(x, y, row + size_t(x) * (bits / 8));
  }
  return w.BuildBM();
}

// A shows at once; B fades in over it in steps of 16; after a short wait A comes back through
// the rule wipe, column by column from the left (the rule's value grows with x).
const char kScenario[] = R"(
file "R_zizid"
  layer 0 0 0 "BG\\A"
  show 0
  layer 0 0 0 "BG\\B"
  show 25
  wait 5
  layer 10 0 0 "EF\\RULE"
  layer 0 0 0 "BG\\A"
  show 60
  wait 0
)";

}  // namespace

TEST(FrameDump, TransitionsMidway) {
  testing_support::TempDir dir;
  ASSERT_EQ(write_scenario(dir, kScenario), "");
  std::string error;
  tools::ArcWriter pack;
  pack.Add("BG", "A", picture(24, colour_a));
  pack.Add("BG", "B", picture(24, colour_b));
  pack.Add("EF", "RULE", picture(8, [](int x, int, uint8_t* p) { p[0] = uint8_t(x * 256 / kW); }));
  ASSERT_TRUE(pack.Write(dir.File("game.bmx")));

  // Frame 1 shows A; frame 2 sets the fade up over it, frames 3.. blend B in at 16, 32, ...:
  // level 128 in frame 10, 240 in frame 17. The fade ends in frame 18, the wait of frame 19
  // lets the wipe start in frame 25, and frame 33 draws its level 128. (The frames that
  // finish an update also bring back the frameless default window, which dims the page.)
  tools::FrameDumpRun run;
  std::vector<std::string> args = {"--scb", dir.File("game.scb"), "--bmx", dir.File("game.bmx"), "--frames", "40",
                                   "--dump", "2,10,17,33",         "--out", dir.File("f%02d.png")};
  ASSERT_TRUE(tools::ParseFrameDumpArgs(args, run, error)) << error;
  std::vector<std::string> written;
  ASSERT_TRUE(tools::RunFrameDump(run, written, error)) << error;
  ASSERT_EQ(written.size(), 4u);
  tools::RgbPicture shown_a, fading, faded, wiping;
  ASSERT_TRUE(tools::ReadPng(written[0], shown_a));
  ASSERT_TRUE(tools::ReadPng(written[1], fading));
  ASSERT_TRUE(tools::ReadPng(written[2], faded));
  ASSERT_TRUE(tools::ReadPng(written[3], wiping));

  // Pixels that differ from what each frame must show, over a grid of the screen.
  auto wrong = [](const tools::RgbPicture& p, auto want) {
    int n = 0;
    for (int y = 0; y < kH; y += 5)
      for (int x = 0; x < kW; x += 3) {
        uint8_t a[3], b[3], w[3];
        colour_a(x, y, a);
        colour_b(x, y, b);
        want(x, a, b, w);
        const uint8_t* rgb = p.At(x, y);
        n += rgb[0] != w[2] || rgb[1] != w[1] || rgb[2] != w[0];
      }
    return n;
  };
  auto copy = [](uint8_t* w, const uint8_t* from) { w[0] = from[0], w[1] = from[1], w[2] = from[2]; };
  EXPECT_EQ(wrong(shown_a, [&](int, const uint8_t* a, const uint8_t*, uint8_t* w) { copy(w, a); }), 0);
  // Midway the new picture B is blended over A with weight 128 (the fast blend: / 256).
  EXPECT_EQ(wrong(fading,
                  [](int, const uint8_t* a, const uint8_t* b, uint8_t* w) {
                    for (int k = 0; k < 3; ++k) w[k] = uint8_t((b[k] * 128 + a[k] * 127) >> 8);
                  }),
            0);
  EXPECT_EQ(wrong(faded,
                  [](int, const uint8_t* a, const uint8_t* b, uint8_t* w) {
                    for (int k = 0; k < 3; ++k) w[k] = uint8_t((b[k] * 240 + a[k] * 15) >> 8);
                  }),
            0);
  // Midway through the wipe, the columns whose rule value is below 128 show A again.
  EXPECT_EQ(wrong(wiping, [&](int x, const uint8_t* a, const uint8_t* b, uint8_t* w) { copy(w, x < 400 ? a : b); }),
            0);
}
