// The staff roll: an 8-bit credits picture scrolled up through the right half of the screen
// in 85 s of frame time, frame by frame on the manual clock, while the compositor's screen
// clip keeps all other drawing in the left part.
#include <gtest/gtest.h>

#include <memory>

#include "tests/program/screen_colour.h"
#include "tests/program/shell_fixture.h"

namespace shell_test {
namespace {

constexpr Colour kBefore{90, 80, 70};  // what the screen showed before the roll

// Every seventh row (0, 7, 14 …) is blank; the others name colours that change with the row
// and the column. Colour k of the table is (k, 255 - k, k / 2).
int32_t index_at(int32_t row, int32_t x) { return (row + 3 * x) % 200 + 1; }
bool blank(int32_t row) { return row % 7 == 0; }
Colour table_colour(int32_t k) { return {uint8_t(k), uint8_t(255 - k), uint8_t(k / 2)}; }

std::unique_ptr<TDIBUnit> credits(int32_t height, int32_t width = 320, int bits = 8, uint32_t colours = 0) {
  auto unit = std::make_unique<TDIBUnit>();
  unit->Create(width, height, bits);
  if (bits != 8) return unit;
  unit->Info.biClrUsed = colours;
  for (int k = 0; k < 256; ++k) {
    const Colour c = table_colour(k);
    unit->Colors[k] = RGBQUAD{c.b, c.g, c.r, 0};
  }
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = unit->GetRow(y);
    row[0] = blank(y) ? 0 : 1;
    for (int32_t x = 1; x < 320 && x < width; ++x) row[x] = uint8_t(index_at(y, x - 1));
  }
  return unit;
}

// A table of 16 colours, every index inside it but the last pixel of one row (650 holds
// something, 651 is blank).
std::unique_ptr<TDIBUnit> sixteen_colours(int32_t odd_row) {
  auto u = credits(700, 320, 8, 16);
  for (int32_t y = 0; y < 700; ++y) std::fill_n(u->GetRow(y) + 1, 319, uint8_t(y % 16));
  u->GetRow(odd_row)[319] = 16;
  return u;
}

const char8_t kRollScenario[] = u8R"(
file "R_zizid"
  wait 0
  flag + 6
  wait 0
  label "exit"
  flag + 7
  wait 0
)";

class Roll {
 public:
  Roll() : f(roll_game()), form(f.Show()) {
    form.StartScenario("R_zizid");
    form.Mode = TMainForm::kModeStaffRoll;
    fill_screen(kBefore);
  }
  static GameFiles roll_game() {
    GameFiles files;
    files.scenario = u8(kRollScenario);
    return files;
  }
  void fill_screen(Colour c) {
    TDIBUnit* s = form.Box->Screen;
    for (int32_t y = 0; y < s->Height; ++y)
      for (int32_t x = 0; x < s->Width; ++x) {
        uint8_t* p = s->GetRow(y) + 3 * x;
        p[0] = c.b, p[1] = c.g, p[2] = c.r;
      }
    s->ResetDirty();
  }
  Colour pixel(int32_t x, int32_t y) const { return screen_pixel(*form.Box, x, y); }
  // The roll started in the frame at 0 ms with a picture of that height.
  void start(int32_t height) {
    form.StaffRollImage = credits(height);
    form.SubMode = TMainForm::kRollStart;
    frame_at(0);
  }
  // A click for the scenario, which waits for one; it goes on at the next frame.
  void click() { form.Player->MouseDown(platform::kMouseLeft, 0, 10, 10); }
  // One frame as the idle handler runs it, `at` ms after the roll's first frame.
  void frame_at(uint32_t at) {
    form.FrameStart = kStart + at;
    form.FrameStep();
  }
  // The screen shows picture rows offset … offset + 479 at x = 320 … 638; x = 639 keeps its
  // colour on rows that hold something, and blank rows are black across the 320 pixels.
  void expect_rows_from(int32_t offset) const {
    for (int32_t y : {0, 1, 2, 3, 4, 5, 6, 7, 100, 239, 478, 479}) {
      const int32_t row = offset + y;
      SCOPED_TRACE("screen row " + std::to_string(y) + ", picture row " + std::to_string(row));
      for (int32_t x : {320, 321, 500, 637, 638}) {
        const Colour want = blank(row) ? Colour{0, 0, 0} : table_colour(index_at(row, x - 320));
        EXPECT_EQ(pixel(x, y), want) << "x " << x;
      }
      EXPECT_EQ(pixel(639, y), (blank(row) ? Colour{0, 0, 0} : kBefore)) << "x 639";
      EXPECT_EQ(pixel(319, y), kBefore);
    }
    EXPECT_EQ(pixel(400, 480), kBefore);
  }
  bool right_half_untouched() const {
    for (int32_t y : {0, 1, 240, 479})
      for (int32_t x : {320, 500, 638})
        if (!(pixel(x, y) == kBefore)) return false;
    return true;
  }

  static constexpr uint32_t kStart = 5000;
  ShellFixture f;
  TMainForm& form;
};

// With a 2000-row picture the top row shown moves from 0 to 1520 in 85 s: 760 at 42.5 s.
// The start frame computes offset 0 and draws nothing, nor does a frame that computes the
// same offset again; the roll is first painted when the offset reaches 1. At its end the
// last 480 rows stay on screen and the clip is off.
TEST(ShellStaffRoll, ScrollsInFrameTime) {
  Roll r;
  TMainForm& form = r.form;
  r.start(2000);
  EXPECT_EQ(form.SubMode, TMainForm::kRollRunning);
  EXPECT_EQ(form.StaffRollStart, Roll::kStart);
  EXPECT_EQ(form.StaffRollOffset, 0);
  EXPECT_TRUE(form.Box->SizeOverrideOn);
  EXPECT_EQ(form.Box->SizeOverride.right, 320);
  EXPECT_EQ(form.Box->SizeOverride.bottom, 480);
  EXPECT_TRUE(r.right_half_untouched());

  // 1520 rows in 85 000 ms: row 1 at 56 ms.
  r.frame_at(55);
  EXPECT_EQ(form.StaffRollOffset, 0);
  EXPECT_TRUE(r.right_half_untouched());
  // This frame's roll alone, before the scenario's step presents it: the roll's box is
  // marked for the presentation and the redraw asked for.
  form.Player->RedrawRequest = false;
  form.FrameStart = Roll::kStart + 56;
  form.StaffRollStep();
  EXPECT_EQ(form.StaffRollOffset, 1);
  r.expect_rows_from(1);
  EXPECT_EQ(form.Box->Screen->Dirty.MinX, 320);
  EXPECT_EQ(form.Box->Screen->Dirty.MinY, 0);
  EXPECT_EQ(form.Box->Screen->Dirty.MaxX, 639);
  EXPECT_EQ(form.Box->Screen->Dirty.MaxY, 479);
  EXPECT_TRUE(form.Player->RedrawRequest);

  // The clip keeps other drawing out of the roll.
  TDIBUnit patch;
  patch.Create(40, 40, 24);
  form.Box->Draw(nullptr, &patch, 320, 0);
  EXPECT_EQ(r.pixel(320, 0), table_colour(index_at(1, 0)));
  form.Box->Draw(nullptr, &patch, 300, 0);
  EXPECT_EQ(r.pixel(319, 0), (Colour{0, 0, 0}));
  EXPECT_EQ(r.pixel(320, 0), table_colour(index_at(1, 0)));

  // x = 639 keeps what the screen held: black after a blank row, so each check of the rows
  // starts from a screen filled again.
  r.fill_screen(kBefore);
  r.frame_at(42500);
  EXPECT_EQ(form.StaffRollOffset, 760);
  r.expect_rows_from(760);
  EXPECT_EQ(form.SubMode, TMainForm::kRollRunning);
  r.frame_at(84999);
  EXPECT_EQ(form.StaffRollOffset, 1519);
  r.fill_screen(kBefore);
  r.frame_at(85000);
  EXPECT_EQ(form.StaffRollOffset, 1520);
  r.expect_rows_from(1520);
  EXPECT_EQ(form.SubMode, TMainForm::kRollIdle);
  EXPECT_FALSE(form.Box->SizeOverrideOn);
  // Nothing more is drawn, and the scenario was not sent anywhere.
  r.fill_screen(kBefore);
  r.click();
  r.frame_at(90000);
  EXPECT_TRUE(r.right_half_untouched());
  EXPECT_EQ(form.Player->Flags[6], 1);
  EXPECT_EQ(form.Player->Flags[7], 0);
}

// The offset is linear in frame time for any height: a picture taller than 480 + 25 264 rows
// would overflow a 32-bit product of time and length near the end, and a frame late past
// the end shows the last rows all the same.
TEST(ShellStaffRoll, ScrollLengths) {
  struct Frame {
    uint32_t at;
    int32_t offset;
  };
  struct Case {
    int32_t height;
    std::vector<Frame> frames;  // the last one ends the roll
  } cases[] = {
      {600, {{200000, 120}}},
      {30000, {{42500, 14760}, {80000, 27783}, {84999, 29519}, {85000, 29520}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    Roll r;
    r.start(c.height);
    for (const Frame& f : c.frames) {
      SCOPED_TRACE(f.at);
      r.fill_screen(kBefore);
      r.frame_at(f.at);
      EXPECT_EQ(r.form.StaffRollOffset, f.offset);
      r.expect_rows_from(f.offset);
      EXPECT_EQ(r.form.SubMode, &f == &c.frames.back() ? TMainForm::kRollIdle : TMainForm::kRollRunning);
    }
  }
}

// A skip (the right click's sub-mode 99) ends the roll at the next frame: the clip goes off
// and the scenario is sent to its label "exit", where it goes on after its wait.
TEST(ShellStaffRoll, Skip) {
  Roll r;
  TMainForm& form = r.form;
  r.start(2000);
  r.frame_at(1000);
  ASSERT_TRUE(form.Box->SizeOverrideOn);
  form.SubMode = TMainForm::kRollSkip;
  r.fill_screen(kBefore);
  r.frame_at(1033);
  EXPECT_EQ(form.SubMode, TMainForm::kRollIdle);
  EXPECT_FALSE(form.Box->SizeOverrideOn);
  EXPECT_TRUE(r.right_half_untouched());
  r.click();
  r.frame_at(1066);
  EXPECT_EQ(form.Player->Flags[6], 0);
  EXPECT_EQ(form.Player->Flags[7], 1);
  TDIBUnit patch;
  patch.Create(40, 40, 24);
  form.Box->Draw(nullptr, &patch, 320, 0);
  EXPECT_EQ(r.pixel(320, 0), (Colour{0, 0, 0}));
}

// Only a picture the roll can read gives a roll: 8 bits with a colour table, at least 320
// wide, more than 480 rows, every index of a row that holds something inside the table.
// Anything else leaves sub-mode 0, the clip off and the screen as it was.
TEST(ShellStaffRoll, PicturesItCannotRead) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<TDIBUnit>()> make;
    bool rolls;
  } cases[] = {
      {"no picture", [] { return nullptr; }, false},
      {"24 bits", [] { return credits(2000, 320, 24); }, false},
      {"319 wide", [] { return credits(2000, 319); }, false},
      {"480 rows", [] { return credits(480); }, false},
      {"481 rows", [] { return credits(481); }, true},
      {"wider than the roll", [] { return credits(700, 400); }, true},
      {"an index outside a table of 16", [] { return sixteen_colours(650); }, false},
      {"the same index in a blank row", [] { return sixteen_colours(651); }, true},
      {"an empty picture", [] { return std::make_unique<TDIBUnit>(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Roll r;
    TMainForm& form = r.form;
    form.StaffRollImage = c.make();
    form.SubMode = TMainForm::kRollStart;
    r.frame_at(0);
    EXPECT_EQ(form.SubMode, c.rolls ? TMainForm::kRollRunning : TMainForm::kRollIdle);
    EXPECT_EQ(form.Box->SizeOverrideOn, c.rolls);
    r.frame_at(85000);
    EXPECT_EQ(form.SubMode, TMainForm::kRollIdle);
    EXPECT_EQ(r.right_half_untouched(), !c.rolls);
  }
}

// A picture taken away during the roll ends it.
TEST(ShellStaffRoll, PictureGoneWhileRolling) {
  Roll r;
  r.start(2000);
  r.form.StaffRollImage.reset();
  r.frame_at(10000);
  EXPECT_EQ(r.form.SubMode, TMainForm::kRollIdle);
  EXPECT_FALSE(r.form.Box->SizeOverrideOn);
  EXPECT_TRUE(r.right_half_untouched());
}

// The title switches the clip off.
TEST(ShellStaffRoll, TitleSwitchesTheClipOff) {
  Roll r;
  r.start(2000);
  ASSERT_TRUE(r.form.Box->SizeOverrideOn);
  r.form.ReturnToTitle(false);
  EXPECT_FALSE(r.form.Box->SizeOverrideOn);
}

}  // namespace
}  // namespace shell_test
