#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/presentation/compositor/dib_box.h"
#include "tests/support/temp_dir.h"
#include "tests/engine/presentation/text/text_fixture.h"
#include "tools/formats/png_writer.h"

using text_testing::ExactText;
using text_testing::Pixel;

// With the installed fonts: the message window's layout, as the shell makes it, types three
// characters into its first three cells. The drawn area is written as a PNG for a person
// to look at.
TEST(TextPicture, RealFontsPutInkInTheirCells) {
  TDIBBox box;
  box.CreateScreen(800, 600);
  box.BoxFont->Name = "ＭＳ ゴシック";
  box.BoxFont->Height = -28;
  box.SetFontCache(1024);
  TDIBUnit* window = box.NewLayer(800, 150, "MainWin.bmp");
  box.Fill(window, 24, 32, 72);
  box.Draw(nullptr, window, 0, 450);
  tagTXTLAYOUT* l = box.NewTextLayout();
  l->Name = "イベント";
  l->Font->Name = "ＭＳ ゴシック";
  l->Font->Height = -24;
  l->X = 12, l->Y = 26, l->Columns = 25, l->Rows = 4, l->CharSpacing = 1, l->LineSpacing = 4;
  l->ShadowColor = 14, l->OutlineColor = 8;
  l->WindowImage = window, l->ImageX = 0, l->ImageY = 450;
  box.UpdateLayoutRect(l);
  box.AttachFontCache(l, 1024);
  ASSERT_TRUE(box.ProbeGlyphOutline());
  box.GlyphOutlines = true;

  const ExactText text("あいう");
  box.BeginText(l, 0, text.c_str());
  box.DrawLayoutText(nullptr, l);
  EXPECT_EQ(l->PenX, 12 + 3 * 25);

  // Bright pixels (the white body) by cell of the first line: 25 wide, 28 high from 476.
  auto bright_in = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += Pixel(box.Screen, x, y)[1] > 160;
    return n;
  };
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_GT(bright_in(12 + 25 * k, 476, 12 + 25 * k + 25, 476 + 28), 40);
  }
  EXPECT_EQ(bright_in(12 + 75, 450, 800, 600), 0);
  EXPECT_EQ(bright_in(0, 450, 12, 600), 0);
  EXPECT_EQ(bright_in(0, 450, 800, 474), 0);

  // More for the eye: markup on the second line in two-colour mode, and a voice mark's
  // frame around the first.
  box.TwoColourGlyphs = true;
  const ExactText markup("[L選択]と<12るび>ルビ/cです。/p");
  box.BeginText(l, 1, markup.c_str());
  box.DrawLayoutText(nullptr, l);
  EXPECT_EQ(l->Column, 8);
  box.SetPen(PS_SOLID, 2, 0xFF0000);
  box.SetHollowBrush();
  box.DrawRoundRect(TRect{6, 470, 110, 506}, 32, 32);

  const std::string path = testing_support::TestOutputDir() + "/message_area.png";
  // The area's rows 450..599 are the unit's first 150 rows from the bottom.
  EXPECT_TRUE(tools::WritePng(path, box.Screen->Pixels, 800, 150, box.Screen->Stride, 3));
  EXPECT_TRUE(std::filesystem::exists(path));
}
