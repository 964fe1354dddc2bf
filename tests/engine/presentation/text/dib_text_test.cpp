#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/presentation/compositor/dib_box.h"
#include "tests/engine/presentation/text/text_fixture.h"

using text_testing::ExactText;
using text_testing::Pixel;
using text_testing::TextFixture;

namespace {

constexpr uint32_t kA = 0x82A0, kI = 0x82A2, kU = 0x82A4;  // あ い う

// A 40 x 22 ruby sheet, white all over: two rows of four cells.
void white_ruby_sheet(TDIBUnit& sheet) {
  sheet.Create(40, 22, 8);
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < 40; ++x) TDIBBox::PixelAddress(&sheet, x, y)[0] = 1;
  sheet.Colors[1] = RGBQUAD{255, 255, 255, 0};
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

// Each text is drawn in a layout without a cache, so every character drawn is asked for
// once; pitches are 9 (full width) and 4 (half width).
TEST(LayoutText, MarkupTable) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<uint32_t> drawn;
    int advance, column;
  } cases[] = {
      {"click marker", "/cあ", {kA}, 9, 1},
      {"page marker", "あ/pい", {kA, kI}, 18, 2},
      {"link word", "[Lあい]う", {kA, kI, kU}, 27, 3},
      {"ruby group: consumed, not drawn without a sheet", "<12ああ>い", {kI}, 9, 1},
      {"ruby group ending on another code", "<12あ\x81\x40い", {kI}, 9, 1},
      {"31 ruby characters at most", "<19" + repeat("あ", 32) + ">", {kA, '>'}, 13, 1},
      {"a span digit 0 ends the text", "<0あい", {}, 0, 0},
      {"a count that is no digit ends the text", "<1xあ", {}, 0, 0},
      {"other slashes and brackets are characters", "a/b[x", {'a', '/', 'b', '[', 'x'}, 20, 0},
      {"a space moves the pen only", "a b", {'a', 'b'}, 12, 0},
      {"full-width space", "\x81\x40あ", {kA}, 18, 2},
      // Scenario bytes that end too early: nothing is read past the NUL.
      {"a lead byte before the end", "あ\x82", {kA}, 9, 1},
      {"a slash at the end", "あ/", {kA, '/'}, 13, 1},
      {"a bracket at the end", "[", {'['}, 4, 0},
      {"\"<\" at the end", "あ<", {kA}, 9, 1},
      {"\"<\" and one digit", "<1", {}, 0, 0},
      {"an unterminated ruby group", "<12あい", {}, 0, 0},
      {"a lead byte at the end of a ruby group", "<12あ\x82", {}, 0, 0},
      {"a group that ends with its digits", "<12", {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextFixture f;
    tagTXTLAYOUT* l = f.Layout("text face", false);
    const ExactText text(c.text);
    f.box->BeginText(l, 0, text.c_str());
    f.fake.requests.clear();
    f.box->DrawLayoutText(nullptr, l);
    EXPECT_EQ(f.Queried(), c.drawn);
    EXPECT_EQ(l->PenX, 4 + c.advance);
    EXPECT_EQ(l->Column, c.column);
    EXPECT_FALSE(l->SavedFont.has_value());  // the drawing is closed again
  }
}

TEST(LayoutText, RubyIsDrawnAboveThePenFromTheSheet) {
  TextFixture f(60, 40);
  tagTXTLAYOUT* l = f.Layout("text face", false);
  // The sheet's cells are 10 × 11, 16 a row: あ is cell 64 at (0, 44), い cell 66 at (20, 44).
  TDIBUnit sheet;
  sheet.Create(160, 176, 8);
  sheet.Colors[3] = RGBQUAD{0, 0, 255, 0};
  TDIBBox::PixelAddress(&sheet, 0 + 2, 44 + 3)[0] = 3;
  TDIBBox::PixelAddress(&sheet, 20 + 1, 44 + 1)[0] = 3;
  TDIBBox::PixelAddress(&sheet, 20 + 9, 44 + 10)[0] = 3;
  l->RubySheet = &sheet;
  l->Y = 20;
  const ExactText text("<22あい>う");
  f.box->BeginText(l, 0, text.c_str());
  f.box->Screen->ResetDirty();
  f.box->DrawLayoutText(nullptr, l);

  const TDIBUnit* s = f.box->Screen;
  // The pen is at (4, 20): ruby row at y 9, characters 11 pixels apart.
  EXPECT_EQ(Pixel(s, 4 + 2, 9 + 3)[2], 255);
  EXPECT_EQ(Pixel(s, 4 + 2, 9 + 3)[0], 0);
  EXPECT_EQ(Pixel(s, 15 + 1, 9 + 1)[2], 255);
  EXPECT_EQ(Pixel(s, 15 + 9, 9 + 10)[2], 255);
  EXPECT_EQ(Pixel(s, 4, 9)[2], 0);  // index 0 is transparent
  EXPECT_EQ(f.Queried(), std::vector<uint32_t>{kU});
  EXPECT_EQ(s->Dirty.MinX, 4);
  EXPECT_EQ(s->Dirty.MinY, 9);

  // A group that ends before its count has only the characters it holds: one, 10 wide.
  const ExactText short_group("<19い>");
  f.box->BeginText(l, 0, short_group.c_str());
  f.box->Screen->ResetDirty();
  f.box->DrawLayoutText(nullptr, l);
  EXPECT_EQ(s->Dirty.MaxX, 4 + 10);
  EXPECT_EQ(s->Dirty.MaxY, 9 + 11);
}

TEST(LayoutText, DrawRubyRefusesWhatItCannotPlace) {
  TextFixture f(60, 40);
  tagTXTLAYOUT* l = f.Layout();
  const uint8_t ruby[2] = {64, 255};  // 255 lies beyond a small sheet
  EXPECT_EQ(f.box->DrawRuby(l, ruby, 2, 2), -1);  // no sheet
  TDIBUnit sheet;
  white_ruby_sheet(sheet);
  l->RubySheet = &sheet;
  f.box->BeginText(l, 0, "");
  l->PenY = 20;
  ASSERT_TRUE(f.box->BeginLayoutDraw(nullptr, l, 0, 0));
  EXPECT_EQ(f.box->DrawRuby(l, ruby, 0, 2), -1);  // no span
  EXPECT_EQ(f.box->DrawRuby(l, ruby, 2, 2), 0);
  EXPECT_EQ(Pixel(f.box->Screen, 4, 9)[0], 0);  // cells outside the sheet draw nothing
  l->PenY = 5;                                  // the ruby row would start above the top
  EXPECT_EQ(f.box->DrawRuby(l, ruby, 2, 2), -1);
  l->PenX = 52, l->PenY = 20;                   // cut at the right edge
  const uint8_t first[1] = {1};
  EXPECT_EQ(f.box->DrawRuby(l, first, 1, 1), 0);
  EXPECT_EQ(Pixel(f.box->Screen, 59, 9)[0], 255);
  f.box->EndLayoutDraw(l);
}

// Ruby is drawn only while a drawing is open: afterwards the layout still names the unit it
// drew into, which may be gone.
TEST(LayoutText, RubyOnlyWhileADrawingIsOpen) {
  TextFixture f(60, 40);
  tagTXTLAYOUT* l = f.Layout();
  TDIBUnit sheet;
  white_ruby_sheet(sheet);
  l->RubySheet = &sheet;
  const uint8_t ruby[1] = {1};
  auto target = std::make_unique<TDIBUnit>();
  target->Create(60, 40, 24);
  f.box->BeginText(l, 0, "");
  l->PenY = 20;
  ASSERT_TRUE(f.box->BeginLayoutDraw(target.get(), l, 0, 0));
  EXPECT_EQ(f.box->DrawRuby(l, ruby, 1, 1), 0);
  EXPECT_EQ(Pixel(target.get(), l->PenX, 9)[0], 255);
  f.box->EndLayoutDraw(l);
  target.reset();
  f.box->Screen->ResetDirty();
  EXPECT_EQ(f.box->DrawRuby(l, ruby, 1, 1), -1);
  EXPECT_EQ(Pixel(f.box->Screen, l->PenX, 9)[0], 0);
  EXPECT_TRUE(f.box->Screen->Dirty.Empty());
}
