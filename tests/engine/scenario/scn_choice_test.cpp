// '$' and '?' records: the buttons and choices they make, their looks and their saved
// records; 'C' and '>' are in the dispatcher's tests.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/presentation/imageset/mbf.h"
#include "engine/presentation/sprite/soanm.h"
#include "platform/le.h"
#include "tests/engine/scenario/scn_button_fixture.h"
#include "tests/support/image_set_fixtures.h"
#include "tools/formats/arc_writer.h"

using scn_test::ButtonFixture;
using scn_test::kWorkColour;
using scn_test::u8;
using testing_support::FlatPicture;

namespace {

constexpr uint8_t kButtonColour[3] = {60, 70, 80}, kFocusColour[3] = {90, 100, 110}, kSelectColour[3] = {30, 40, 50};
// Label ink in colours 15 (white) and 6 (yellow); glyphs blend a little of what lies below.
bool white(const uint8_t* p) { return p && p[0] > 200 && p[1] > 200 && p[2] > 200; }
bool yellow(const uint8_t* p) { return p && p[0] < 100 && p[1] > 200 && p[2] > 200; }

const std::string kLongLayout(48, 'L');  // a text-button layout whose name is cut in the record

// The button fixture with the resources of every kind of '$' button and of two choices:
//   "PARTS\btn.mbf"   image set, unit 0 (focused) and unit 1 (normal) 20 x 10 at (10, 10)
//   "DATA\anim.bal"   a sprite file for animated buttons, only in the data archive
//   "SPR"             the fixture's registered sprite file (pattern buttons)
//   "BTN"             120 x 30 window image at (200, 50), text at (10, 4) inside it
//   "BTNF"            its focused look: 120 x 30 at (400, 300), text at (30, 4)
//   "PLAIN"           120 x 30 at (200, 50), text at (10, 4), without an "F" layout
//   "SELECT1", "SELECT2"  200 x 30 choice images at (100, 200) and (100, 240), text at (8, 2)
// Text is drawn at once, and every character of "あい" has ink.
class ChoiceFixture : public ButtonFixture {
 public:
  explicit ChoiceFixture(std::string_view source) : ButtonFixture(source) {
    tools::MbfWriter set;
    set.Add("F_GO", FlatPicture(20, 10, 24, 10, 10, 200, 0, 0)).Add("N_GO", FlatPicture(20, 10, 24, 10, 10, 0, 0, 200));
    tools::BalWriter anim;
    anim.Bitmap(tools::BalBitmap::Indexed(4, 4, std::vector<uint8_t>(16, 1), std::vector<uint8_t>(1024, 90)));
    anim.Animation("idle", {tools::bal_frame(tools::kBalShowCell, 0, 1), tools::bal_frame(tools::kBalHold, 0, 0)});
    tools::ArcWriter arc;
    arc.Add("PARTS", "btn.mbf", set.Build()).Add("PARTS", "junk.mbf", std::string("not an image set"));
    arc.Add("DATA", "anim.bal", anim.Build());
    EXPECT_TRUE(arc.Write(dir.File("data.arc")));
    player.DataArchive = std::make_unique<TArcLoad>();
    EXPECT_TRUE(player.DataArchive->Open(dir.File("data.arc")));
    for (auto* image : {&button_image, &focus_image, &plain_image, &select_image}) *image = std::make_unique<TDIBUnit>();
    Opaque(*button_image, 120, 30, kButtonColour);
    Opaque(*focus_image, 120, 30, kFocusColour);
    Opaque(*plain_image, 120, 30, kButtonColour);
    Opaque(*select_image, 200, 30, kSelectColour);
    Layout("BTN", 10, 4, 4, 1, 1, 0, button_image.get(), 200, 50);
    Layout("BTNF", 30, 4, 4, 1, 1, 0, focus_image.get(), 400, 300);
    Layout("PLAIN", 10, 4, 4, 1, 1, 0, plain_image.get(), 200, 50);
    Layout(kLongLayout.c_str(), 10, 4, 4, 1, 1, 0, plain_image.get(), 0, 0);
    Layout("SELECT1", 8, 2, 8, 1, 1, 0, select_image.get(), 100, 200);
    Layout("SELECT2", 8, 2, 8, 1, 1, 0, select_image.get(), 100, 240);
    Ink("あい");
    player.SetTextSpeed(0);
  }
  // Runs the file up to its first wait.
  void Run() {
    Begin();
    for (int i = 0; i < 5 && player.WaitState == TScnPlay::kWaitRun; ++i) Frame();
  }
  static bool UnitIs(const TDIBUnit* u, int x, int y, const uint8_t* bgr) {
    const uint8_t* p = TDIBBox::PixelAddress(u, x, y);
    return p && p[0] == bgr[0] && p[1] == bgr[1] && p[2] == bgr[2];
  }
  static const uint8_t* UnitPx(const TDIBUnit* u, int x, int y) { return TDIBBox::PixelAddress(u, x, y); }

  std::unique_ptr<TDIBUnit> button_image, focus_image, plain_image, select_image;
};

// Ink of a glyph whose pen is at (x, y) of a unit: layout text (DrawLayoutText) and strings
// (DrawString) sit at different heights.
constexpr int kInkDx = 7, kTextInkDy = 8, kStringInkDy = 10;

// Three text buttons after an origin record (0, 100, 0, 40) on a layout at (200, 50) stand
// at (200, 150), (200, 190) and (200, 230). A '?' record sets the origin back to (0, 0),
// also when its choice is dropped, which leaves the next number for the next choice.
TEST(ScnChoice, TextButtonsFollowTheOrigin) {
  ChoiceFixture f(R"(file "t"
  buttonorigin 0 100 0 40
  button 0 0 "a" "ta" layout "BTN"
  button 0 0 "b" "tb" layout "BTN"
  button 0 0 "c" "tc" layout "BTN"
  choice "x" "tx"
  button 0 0 "d" "td" layout "BTN"
  .choicewait
  wait 1000
)");
  f.Run();
  ASSERT_EQ(f.player.WaitState, TScnPlay::kWaitChoice);
  ASSERT_EQ(f.player.ButtonList.size(), 4u);
  const int expected_y[] = {150, 190, 230, 50};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const tagSBUTTON& b = *f.player.ButtonList[size_t(i)];
    EXPECT_EQ(b.X, 200);
    EXPECT_EQ(b.Y, expected_y[i]);
    EXPECT_EQ(f.player.State.Button(i).Y(), expected_y[i]);
    EXPECT_EQ(b.Bottom - b.Top, 30);
    EXPECT_TRUE(b.HasRecord);
  }
  EXPECT_EQ(f.player.State.ButtonCount(), 4);  // the choice found no "SELECT4"
  EXPECT_EQ(f.player.ChoiceTexts, (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(f.player.ButtonOriginY, 40);  // from (0, 0) after the choice, moved on by "d"
  EXPECT_EQ(f.player.ButtonStepY, 40);
}

// A text button's looks: the label is drawn in each unit's own coordinates; the focused
// look is the "F" layout's image with the label where the button's layout puts it, in
// colour 6, and the normal look the reverse in colour 15. Without an "F" layout both looks
// are the button's image and only the colour differs. No layout keeps the label's pointer.
TEST(ScnChoice, TextButtonLooks) {
  struct Case {
    const char* layout;
    const uint8_t* focused_image;
    int normal_text_x;  // where the normal look's label is
  } cases[] = {{"BTN", kFocusColour, 30}, {"PLAIN", kButtonColour, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    ChoiceFixture f(u8(u8"file \"t\"\nbutton 0 0 \"あ\" \"go\" layout \"") + c.layout +
                    "\"\n.choicewait\nwait 1000\n");
    f.Run();
    ASSERT_EQ(f.player.ButtonList.size(), 1u);
    const tagSBUTTON& b = *f.player.ButtonList[0];
    const TDIBUnit* focused = b.FocusedUnit.get();
    const TDIBUnit* normal = b.NormalUnit.get();
    EXPECT_TRUE(f.UnitIs(focused, 100, 20, c.focused_image));
    EXPECT_TRUE(f.UnitIs(normal, 100, 20, kButtonColour));
    EXPECT_TRUE(yellow(f.UnitPx(focused, 10 + kInkDx, 4 + kTextInkDy)));
    EXPECT_TRUE(white(f.UnitPx(normal, c.normal_text_x + kInkDx, 4 + kTextInkDy)));
    if (c.normal_text_x != 10) {
      EXPECT_TRUE(f.UnitIs(normal, 10 + kInkDx, 4 + kTextInkDy, kButtonColour));
    }
    for (const auto& layout : f.box.Layouts) EXPECT_EQ(layout->Text, nullptr) << layout->Name;
    EXPECT_EQ(f.box.CurrentColor, 15);
    // On the screen: the normal look over "Work" at the button's place.
    EXPECT_TRUE(f.Is(200 + 100, 50 + 20, kButtonColour));
    EXPECT_TRUE(white(f.Px(200 + c.normal_text_x + kInkDx, 50 + 4 + kTextInkDy)));
  }
}

// Choices: the labels drawn into copies of "SELECT1" and "SELECT2" (focused in colour 6,
// normal in 15), shown over "Bg", kept out of ChoiceTexts; a click on the second jumps to
// its label.
TEST(ScnChoice, ChoicesInTheirLayouts) {
  ChoiceFixture f(u8(u8R"(file "t"
  choice "あい" "yes"
  choice "いあ" "no"
  .choicewait
  event 1
  wait 1000
  label "yes"
  event 2
  wait 1000
  label "no"
  event 3
  wait 1000
)"));
  f.Run();
  ASSERT_EQ(f.player.WaitState, TScnPlay::kWaitChoice);
  ASSERT_EQ(f.player.ButtonList.size(), 2u);
  EXPECT_TRUE(f.player.ChoiceTexts.empty());
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const tagSBUTTON& b = *f.player.ButtonList[size_t(i)];
    EXPECT_EQ(b.Source, "SELECT" + std::to_string(i + 1));
    EXPECT_EQ(b.X, 100);
    EXPECT_EQ(b.Y, 200 + 40 * i);
    EXPECT_EQ(b.Right, 300);
    EXPECT_EQ(b.Bottom, 230 + 40 * i);
    EXPECT_TRUE(yellow(f.UnitPx(b.FocusedUnit.get(), 8 + 24 + kInkDx, 2 + kStringInkDy)));  // the second character
    EXPECT_TRUE(white(f.UnitPx(b.NormalUnit.get(), 8 + 24 + kInkDx, 2 + kStringInkDy)));
    // Over "Bg" on the screen, the label as opaque as the picture.
    EXPECT_TRUE(f.Is(150, 200 + 40 * i + 25, kSelectColour));
    EXPECT_TRUE(white(f.Px(100 + 8 + 24 + kInkDx, 200 + 40 * i + 2 + kStringInkDy)));
  }
  f.events.clear();
  f.Click(150, 255);
  f.Frame();
  EXPECT_EQ(f.events, std::vector<int32_t>{3});
  EXPECT_TRUE(f.player.ButtonList.empty());
  EXPECT_EQ(f.player.State.ButtonCount(), 0);
}

// The saved record of each kind, byte for byte: name (47), label (63) and target (127) cut
// to their fields, the position, the hit rectangle of text buttons and choices (an
// image-set button keeps its rectangle on the button only), and the kind.
TEST(ScnChoice, RecordBytesOfEachKind) {
  const std::string long_label(66, 'l'), long_target(130, 't');
  struct Case {
    const char* what;
    std::string record;  // the source line
    std::string name, label, target;
    int16_t x, y, left, top, right, bottom, kind;
    int32_t live_left, live_right;  // the live button's rectangle, left and right
  } cases[] = {
      {"image set", "button 5 6 \"m\" \"tm\" imageset \"PARTS\\\\btn.mbf\"", "PARTS\\btn.mbf", "m", "tm", 5, 6, 0, 0, 0, 0, 4,
       15, 35},
      {"animation", "button 7 8 \"a\" \"ta\" anim \"anim.bal\"", "anim.bal", "a", "ta", 7, 8, 0, 0, 0, 0, 2, 0, 0},
      {"pattern", "button 9 10 \"o\" \"to\" pattern \"SPR\"", "SPR", "o", "to", 9, 10, 0, 0, 0, 0, 1, 0, 0},
      {"text", "button 1 2 \"b\" \"tb\" layout \"BTN\"", "BTN", "b", "tb", 200, 50, 200, 50, 320, 80, 0, 200, 320},
      {"choice", "choice \"c\" \"tc\"", "SELECT1", "c", "tc", 100, 200, 100, 200, 300, 230, 0, 100, 300},
      {"long texts", "button 0 0 \"" + long_label + "\" \"" + long_target + "\" layout \"" + kLongLayout + "\"",
       kLongLayout.substr(0, 47), long_label.substr(0, 63), long_target.substr(0, 127), 0, 0, 0, 0, 120, 30, 0, 0,
       120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChoiceFixture f("file \"t\"\n" + c.record + "\n.choicewait\nwait 1000\n");
    f.Run();
    ASSERT_EQ(f.player.State.ButtonCount(), 1);
    ASSERT_EQ(f.player.ButtonList.size(), 1u);
    uint8_t expected[ButtonRecord::kSize] = {};
    std::memcpy(expected + ButtonRecord::kName, c.name.data(), c.name.size());
    std::memcpy(expected + ButtonRecord::kLabel, c.label.data(), c.label.size());
    std::memcpy(expected + ButtonRecord::kTarget, c.target.data(), c.target.size());
    const int16_t fields[] = {c.x, c.y, c.left, c.top, c.right, c.bottom, c.kind};
    for (size_t i = 0; i < 7; ++i) platform::wr_i16(expected + ButtonRecord::kX + 2 * i, fields[i]);
    EXPECT_EQ(0, std::memcmp(f.player.State.Button(0).data(), expected, sizeof expected));
    const tagSBUTTON& b = *f.player.ButtonList[0];
    EXPECT_EQ(b.Kind, c.kind);
    EXPECT_EQ(b.Left, c.live_left);
    EXPECT_EQ(b.Right, c.live_right);
    EXPECT_EQ(b.Target.size(), c.target == long_target.substr(0, 127) ? 130u : c.target.size());
  }
}

// Each kind on the screen: the image set's normal unit shifted by the button's place and
// registered in the compositor, the sprite's pattern 0, and an animation of its own.
TEST(ScnChoice, EachKindIsPutOnTheScreen) {
  ChoiceFixture f(R"(file "t"
  button 5 6 "m" "tm" imageset "PARTS\\btn.mbf"
  button 300 300 "o" "to" pattern "SPR"
  button 7 8 "a" "ta" anim "anim.bal"
  .choicewait
  wait 1000
)");
  f.Run();
  ASSERT_EQ(f.player.ButtonList.size(), 3u);
  const tagSBUTTON& m = *f.player.ButtonList[0];
  ASSERT_NE(m.ImageSet, nullptr);
  EXPECT_EQ(f.box.FindMBF("btn.mbf"), m.ImageSet);
  EXPECT_TRUE(f.Is(20, 20, scn_test::kRed));  // unit 1 at (10 + 5, 10 + 6)
  EXPECT_TRUE(f.Is(405, 405, scn_test::kRed));  // pattern 0's first cell at (100 + 300, 100 + 300)
  const tagSBUTTON& a = *f.player.ButtonList[2];
  ASSERT_NE(a.Animation, nullptr);
  EXPECT_EQ(a.Animation->X, 7);
  EXPECT_EQ(a.Animation->Y, 8);
  EXPECT_EQ(a.Animation->AnimIndex, 0);
  EXPECT_EQ(a.Animation->FullName, "anim.bal");
  EXPECT_NE(f.box.FindBal("anim.bal"), nullptr);
}

// A button or choice whose resource is missing is dropped: the count stays, and the next
// button takes the zeroed record. A set that does not load leaves nothing registered.
TEST(ScnChoice, MissingResourcesDropTheButton) {
  const char8_t* missing[] = {
      u8"button 0 0 \"x\" \"t\" imageset \"PARTS\\\\none.mbf\"",
      u8"button 0 0 \"x\" \"t\" imageset \"PARTS\\\\junk.mbf\"",
      u8"button 0 0 \"x\" \"t\" anim \"none.bal\"",
      u8"button 0 0 \"x\" \"t\" pattern \"anim.bal\"",  // in the archive, but not registered
      u8"button 0 0 \"x\" \"t\" layout \"NONE\"",
      u8"button 0 0 \"x\" \"t\" layout \"ノベル\"",  // no window image
      u8"choice \"x\" \"t\"\nchoice \"y\" \"t\"\nchoice \"z\" \"t\"",  // no "SELECT3"
  };
  for (const char8_t* line : missing) {
    SCOPED_TRACE(u8(line));
    ChoiceFixture f("file \"t\"\n" + u8(line) +
                    "\nbutton 0 0 \"next\" \"t\" pattern \"SPR\"\n.choicewait\nwait 1000\n");
    f.Run();
    const tagSBUTTON& last = *f.player.ButtonList.back();
    EXPECT_EQ(last.Label, "next");
    const int n = f.player.State.ButtonCount();
    EXPECT_EQ(size_t(n), f.player.ButtonList.size());
    EXPECT_EQ(f.player.State.Button(n - 1).Label(), "next");
    EXPECT_EQ(f.player.State.Button(n).Label(), "");
    EXPECT_EQ(f.box.FindMBF("junk.mbf"), nullptr);
  }
}

// The button records hold 64: a 65th button or choice is refused.
TEST(ScnChoice, A65thButtonIsRefused) {
  std::string source = "file \"t\"\n";
  for (int i = 0; i < 65; ++i) source += "button 0 0 \"b" + std::to_string(i) + "\" \"t\" pattern \"SPR\"\n";
  source += "choice \"c\" \"t\"\n.choicewait\nwait 1000\n";
  ChoiceFixture f(source);
  f.Run();
  EXPECT_EQ(f.player.State.ButtonCount(), 64);
  ASSERT_EQ(f.player.ButtonList.size(), 64u);
  EXPECT_EQ(f.player.ButtonList.back()->Label, "b63");
}

// A click jumps to the whole target, however much of it the record could keep.
TEST(ScnChoice, ALongTargetIsJumpedToWhole) {
  const std::string target(150, 'T');
  ChoiceFixture f("file \"t\"\nbutton 0 0 \"b\" \"" + target + "\" layout \"BTN\"\n.choicewait\nevent 1\nwait 1000\n" +
                  "label \"" + target.substr(0, 127) + "\"\nevent 2\nwait 1000\nlabel \"" + target +
                  "\"\nevent 3\nwait 1000\n");
  f.Run();
  f.events.clear();
  f.Click(250, 60);
  f.Frame();
  EXPECT_EQ(f.events, std::vector<int32_t>{3});
}

// Every '$' and '?' record stops skipping, the clearing forms too.
TEST(ScnChoice, ButtonRecordsStopSkipping) {
  const char* records[] = {"buttons clear", "choices clear", "buttonorigin 0 0 0 0", "buttonremove \"x\"",
                           "button 0 0 \"b\" \"t\" pattern \"SPR\"", "choice \"c\" \"t\""};
  for (const char* r : records) {
    SCOPED_TRACE(r);
    ChoiceFixture f(std::string("file \"t\"\n") + r + "\nwait 1000\n");
    f.Start();
    f.player.SetSkip(true);
    ASSERT_TRUE(f.player.ManualSkip);
    f.player.Execute();
    EXPECT_FALSE(f.player.ManualSkip);
  }
}

}  // namespace
