// Buttons on the screen: focus and its looks by kind, clicks, removal with the saved records,
// clearing, and the register buttons of 'B' records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/scenario/scn_button_fixture.h"

using scn_test::ButtonFixture;
using scn_test::kBgColour;
using scn_test::kBlue;
using scn_test::kGreen;
using scn_test::kRed;
using scn_test::kWorkColour;

namespace {

// A 'B' record in the work area: register, sprite.pattern, target, label.
std::vector<uint8_t> register_record(int16_t reg, const std::string& source, const std::string& target,
                                     const std::string& label) {
  std::vector<uint8_t> rec{0, 'B', uint8_t(reg), uint8_t(uint16_t(reg) >> 8)};
  for (const std::string* s : {&source, &target, &label}) {
    rec.insert(rec.end(), s->begin(), s->end());
    rec.push_back(0);
  }
  rec[0] = uint8_t(rec.size());
  rec.resize(TScnPlay::kWorkAreaSize);
  return rec;
}

std::vector<std::string> record_labels(TScnPlay& p) {
  std::vector<std::string> out;
  for (int i = 0; i < p.State.ButtonCount(); ++i) out.emplace_back(p.State.Button(i).Label());
  return out;
}

}  // namespace

// The pointer over a button gives it its focused look, leaving it gives back the normal
// look: images over "Work", patterns 1 and 0, image-set units 0 and 1 over the window
// backdrop, and the focused and idle animations.
TEST(ScnButtons, FocusLooksByKind) {
  ButtonFixture f;
  f.Begin();
  tagSBUTTON* image = f.Image(500, 300, "image", "next");
  tagSBUTTON* pattern = f.Pattern(0, 0, "next");
  tagSBUTTON* set = f.ImageSet(400, 200, "set", "next");
  tagSBUTTON* anim = f.Animated(300, 0, "anim", "next");
  f.Frame();  // the animation shows its idle cell
  EXPECT_TRUE(f.Is(305, 5, kRed));

  struct Case {
    const char* name;
    tagSBUTTON* button;
    int x, y;            // a point of the button
    const uint8_t* off;  // its colour there, normal and focused
    const uint8_t* on;
  } cases[] = {
      {"image", image, 520, 310, kRed, kGreen},
      {"pattern", pattern, 105, 105, kRed, kBlue},
      {"image set", set, 415, 215, kRed, kBlue},
      {"animation", anim, 305, 5, kRed, kGreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.Move(c.x, c.y);
    EXPECT_EQ(f.player.FocusedButton, c.button);
    EXPECT_EQ(f.player.HighlightedButton, c.button);
    f.Frame();  // the animation steps; the others are drawn already
    EXPECT_TRUE(f.Is(c.x, c.y, c.on));
    f.Move(700, 20);
    EXPECT_EQ(f.player.FocusedButton, nullptr);
    EXPECT_EQ(f.player.HighlightedButton, nullptr);
    f.Frame();
    EXPECT_TRUE(f.Is(c.x, c.y, c.off));
  }
  // Straight from one button onto another: the first gets its normal look back.
  f.Move(520, 310);
  f.Move(105, 105);
  EXPECT_EQ(f.player.FocusedButton, pattern);
  EXPECT_TRUE(f.Is(520, 310, kRed));
  EXPECT_TRUE(f.Is(105, 105, kBlue));
  EXPECT_EQ(anim->Animation->AnimIndex, 0);
}

// The first button of the list under the pointer takes the focus; the host's hover hook
// may keep an image button from taking it; a button over a link word takes the pointer
// from the word.
TEST(ScnButtons, HoverTakesTheFirstButtonHit) {
  ButtonFixture f;
  f.Begin();
  tagSBUTTON* first = f.Image(500, 300, "first", "next");
  f.Image(510, 305, "second", "next");
  f.Move(515, 310);
  EXPECT_EQ(f.player.FocusedButton, first);

  std::vector<std::string> hovered;
  f.player.OnButtonHover = [&](tagSBUTTON* b) {
    hovered.push_back(b->Label);
    return b == first ? 1 : 0;
  };
  f.Move(700, 20);
  f.Move(515, 310);
  EXPECT_EQ(hovered, std::vector<std::string>{"first"});
  EXPECT_EQ(f.player.FocusedButton, nullptr);  // the hook's answer ends the test
  f.player.OnButtonHover = nullptr;

  auto word = std::make_unique<LINKWORDS>();
  word->X0 = 490, word->Y0 = 290, word->X1 = 600, word->Y1 = 400;
  f.player.LinkList.push_back(std::move(word));
  f.Move(515, 310);
  EXPECT_EQ(f.player.FocusedButton, first);
  EXPECT_EQ(f.player.HoverLink, nullptr);
  f.Move(580, 380);  // the word alone
  EXPECT_EQ(f.player.FocusedButton, nullptr);
  EXPECT_EQ(f.player.HoverLink, f.player.LinkList[0].get());
}

// A click on a button whose target begins with '.' keeps every button: an animated one
// plays its press animation and, pressed, keeps the other animated buttons from taking the
// pointer. A target that jumps clears the buttons, the pressed one included, and runs on
// from the label.
TEST(ScnButtons, ClickKeepsOrJumps) {
  ButtonFixture f;
  f.Begin();
  tagSBUTTON* stay = f.Animated(300, 0, "stay", ".stay");
  tagSBUTTON* other = f.Animated(300, 50, "other", "next");
  f.Frame();
  f.Click(305, 5);
  EXPECT_EQ(f.player.PressedButton, stay);
  EXPECT_EQ(stay->Animation->AnimIndex, 2);
  EXPECT_EQ(stay->Animation->Step, 0);
  EXPECT_EQ(f.player.FocusedButton, nullptr);
  EXPECT_EQ(f.player.ButtonList.size(), 2u);
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitChoice);
  f.Frame();
  EXPECT_TRUE(f.Is(305, 5, kBlue));  // the pressed look
  f.Move(305, 55);
  EXPECT_EQ(f.player.FocusedButton, nullptr);
  EXPECT_EQ(other->Animation->AnimIndex, 0);

  tagSBUTTON* go = f.Image(500, 300, "go", "next");
  f.player.OnButtonClick = [](tagSBUTTON* b) { return b->Label == "go" ? 1 : 0; };
  f.Click(510, 310);
  EXPECT_EQ(f.player.ButtonList.size(), 3u);  // the host took the click
  f.player.OnButtonClick = nullptr;
  f.Click(510, 310);
  EXPECT_TRUE(f.player.ButtonList.empty());
  EXPECT_EQ(f.player.PressedButton, nullptr);
  EXPECT_EQ(f.player.State.ButtonCount(), 0);
  EXPECT_TRUE(f.Is(510, 310, kWorkColour));  // the image went back to "Work"
  f.Frame();
  EXPECT_EQ(f.events, std::vector<int32_t>{2});
  (void)go;
}

// The keys of a choice wait move the focus through the buttons in list order, wrapping at
// both ends, and Enter clicks the focused one; the numeric pad does the same.
TEST(ScnButtons, KeysMoveTheFocusAndWrap) {
  struct Case {
    const char* name;
    std::vector<int32_t> keys;
    std::vector<std::string> focus;  // after each key
  } cases[] = {
      {"down from none", {40, 40, 40, 40}, {"a", "b", "c", "a"}},
      {"up from none", {38, 38, 38, 38}, {"c", "b", "a", "c"}},
      {"pad", {98, 98, 104, 104}, {"a", "b", "a", "c"}},
      {"other keys", {32, 13}, {"", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ButtonFixture f;
    f.Begin();
    f.Image(100, 100, "a", "next");
    f.Image(100, 200, "b", "next");
    f.Image(100, 300, "c", "next");
    for (size_t i = 0; i < c.keys.size(); ++i) {
      f.player.KeyDown(c.keys[i], 0);
      tagSBUTTON* b = f.player.FocusedButton;
      EXPECT_EQ(b ? b->Label : "", c.focus[i]) << "key " << i;
    }
    EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitChoice);
  }
  for (int32_t enter : {13, 96}) {
    SCOPED_TRACE(enter);
    ButtonFixture f;
    f.Begin();
    f.Image(100, 100, "a", "next");
    f.player.KeyDown(40, 0);
    EXPECT_TRUE(f.Is(110, 110, kGreen));
    f.player.KeyDown(enter, 0);
    EXPECT_TRUE(f.player.ButtonList.empty());
    f.Frame();
    EXPECT_EQ(f.events, std::vector<int32_t>{2});
  }
}

// RemoveButton takes the first button of its label off the screen and out of the saved
// records: the records after it move down, a register button has none to remove, and
// ButtonCount counts the records that are left.
TEST(ScnButtons, RemoveKeepsTheRecordsInStep) {
  ButtonFixture f;
  f.Begin();
  tagSBUTTON* a = f.Image(500, 100, "a", "next");
  f.player.AddRegisterButton(register_record(7, "SPR.row", "next", "reg").data());
  ASSERT_EQ(f.player.ButtonList.size(), 2u);
  EXPECT_FALSE(f.player.ButtonList[1]->HasRecord);
  f.Image(500, 200, "b", "next");
  f.Image(500, 300, "c", "next");
  f.Image(500, 400, "b", "second b");
  EXPECT_EQ(record_labels(f.player), (std::vector<std::string>{"a", "b", "c", "b"}));

  f.Move(510, 210);
  f.player.RemoveButton("b");
  EXPECT_EQ(record_labels(f.player), (std::vector<std::string>{"a", "c", "b"}));
  EXPECT_EQ(f.player.State.Button(3).Label(), "");
  EXPECT_EQ(f.player.State.Button(2).Label(), "b");
  EXPECT_EQ(f.player.ButtonList.size(), 4u);
  EXPECT_EQ(f.player.HighlightedButton, nullptr);  // it was the one under the pointer
  EXPECT_EQ(f.player.FocusedButton, nullptr);
  EXPECT_TRUE(f.Is(510, 210, kWorkColour));

  f.player.RemoveButton("nothing");
  EXPECT_EQ(f.player.ButtonList.size(), 4u);

  // Removing another button leaves the highlighted one focused and clickable.
  f.Move(510, 110);
  f.player.RemoveButton("c");
  EXPECT_EQ(record_labels(f.player), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(f.player.HighlightedButton, a);
  EXPECT_EQ(f.player.FocusedButton, a);

  // The register button goes without touching the records.
  ASSERT_EQ(f.player.ButtonList[1]->Kind, kButtonRegister);
  f.player.RemoveButton("reg");
  EXPECT_EQ(record_labels(f.player), (std::vector<std::string>{"a", "b"}));
  f.player.RemoveButton("a");
  f.player.RemoveButton("b");
  EXPECT_TRUE(f.player.ButtonList.empty());
  EXPECT_EQ(f.player.State.ButtonCount(), 0);
  EXPECT_EQ(f.player.HighlightedButton, nullptr);

  // A pressed animated button removed does not stay pressed.
  tagSBUTTON* anim = f.Animated(300, 0, "anim", ".stay");
  f.Frame();
  f.Click(305, 5);
  ASSERT_EQ(f.player.PressedButton, anim);
  f.player.RemoveButton("anim");
  EXPECT_EQ(f.player.PressedButton, nullptr);
}

// Clearing takes an image button off the screen through its image as a mask over "Work",
// erases an animated one from "Bg", leaves patterns and image-set units where they are, and
// takes the image sets out of the compositor. Deleting the buttons for a new run touches
// no pixel but lets go of the image sets as well.
TEST(ScnButtons, ClearAndDeleteLetGoOfEverything) {
  ButtonFixture f;
  f.Begin();
  f.Image(500, 300, "image", "next");
  f.Pattern(0, 0, "next");
  tagSBUTTON* set = f.ImageSet(400, 200, "set", "next");
  f.Animated(300, 0, "anim", "next");
  // Two buttons of one set: it is deleted once.
  tagSBUTTON* twin = f.ImageSet(400, 250, "set too", "next");
  f.box.DeleteMBF(twin->ImageSet);
  twin->ImageSet = set->ImageSet;
  f.player.ChoiceTexts = {"image"};
  f.Frame();
  const size_t sets = f.box.MBFList.size();
  f.Move(520, 310);
  f.player.ClearButtons();
  EXPECT_TRUE(f.player.ButtonList.empty());
  EXPECT_EQ(f.player.FocusedButton, nullptr);
  EXPECT_EQ(f.player.HighlightedButton, nullptr);
  EXPECT_EQ(f.player.State.ButtonCount(), 0);
  EXPECT_TRUE(f.player.ChoiceTexts.empty());
  EXPECT_TRUE(f.Is(520, 310, kWorkColour));
  EXPECT_TRUE(f.Is(305, 5, kBgColour));
  EXPECT_EQ(f.box.EraseBack, f.player.BgUnit);
  EXPECT_TRUE(f.Is(105, 105, kRed));
  EXPECT_TRUE(f.Is(415, 215, kRed));
  EXPECT_EQ(f.box.MBFList.size(), sets - 1);
  EXPECT_EQ(f.box.FindMBF("SET"), nullptr);

  f.Image(500, 300, "image", "next");
  f.ImageSet(400, 200, "set", "next");
  const std::vector<uint8_t> screen = f.ScreenBytes();
  f.player.DeleteButtons();
  EXPECT_TRUE(f.player.ButtonList.empty());
  EXPECT_EQ(f.player.State.ButtonCount(), 0);
  EXPECT_EQ(f.box.FindMBF("SET"), nullptr);
  EXPECT_EQ(f.ScreenBytes(), screen);
}

// An image-set button whose set was deleted under it (the compositor's delete hook forgets
// it) still takes and loses the focus and is cleared, drawing nothing.
TEST(ScnButtons, ImageSetButtonOutlivesItsSet) {
  ButtonFixture f;
  f.Begin();
  tagSBUTTON* b = f.ImageSet(400, 200, "set", "next");
  f.box.DeleteMBF(b->ImageSet);
  EXPECT_EQ(b->ImageSet, nullptr);
  const std::vector<uint8_t> screen = f.ScreenBytes();
  f.Move(415, 215);
  EXPECT_EQ(f.player.FocusedButton, b);
  f.Move(700, 20);
  f.player.ClearButtons();
  EXPECT_EQ(f.ScreenBytes(), screen);
}

// A 'B' record over a sprite pattern of three cells writes the index of the cell under the
// pointer into its register as the pointer moves, also from one cell straight onto its
// neighbour, and keeps the last value when the pointer leaves. A click on a cell chooses
// the button and jumps.
TEST(ScnButtons, RegisterButtonFollowsTheCells) {
  ButtonFixture f("file \"t\"\nregbutton 5 \"SPR.row\" \"next\" \"cells\"\n.choicewait\nevent 1\nwait 1000\n"
                  "label \"next\"\nevent 2\nwait 1000\n");
  f.Begin();
  ASSERT_EQ(f.player.ButtonList.size(), 1u);
  const tagSBUTTON& b = *f.player.ButtonList[0];
  EXPECT_EQ(b.Kind, kButtonRegister);
  EXPECT_EQ(b.Register, 5);
  EXPECT_EQ(b.Source, "SPR.row");
  EXPECT_EQ(b.Target, "next");
  EXPECT_EQ(b.Label, "cells");
  EXPECT_EQ(b.Left, 0);  // the pattern
  EXPECT_EQ(f.player.State.ButtonCount(), 0);
  EXPECT_TRUE(f.Is(105, 105, kRed));
  EXPECT_TRUE(f.Is(115, 105, kGreen));
  EXPECT_TRUE(f.Is(125, 105, kBlue));

  struct Step {
    int x, y;
    int16_t reg;
    bool focused;
  } steps[] = {
      {105, 105, 0, true}, {115, 105, 1, true}, {125, 105, 2, true}, {119, 109, 1, true},
      {300, 300, 1, false}, {101, 100, 0, true}, {131, 105, 0, false},
  };
  f.player.Registers[5] = -7;
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.x << "," << s.y);
    f.Move(s.x, s.y);
    EXPECT_EQ(f.player.Registers[5], s.reg);
    EXPECT_EQ(f.player.FocusedButton != nullptr, s.focused);
    EXPECT_EQ(b.Left, 0);
  }
  f.Click(125, 105);
  EXPECT_EQ(f.player.Registers[5], 2);
  EXPECT_TRUE(f.player.ButtonList.empty());
  f.Frame();
  EXPECT_EQ(f.events, std::vector<int32_t>{2});
}

// A 'B' record is dropped without a registered sprite file of its name; a pattern the file
// lacks is neither drawn nor hit; a register number outside the table writes nothing.
TEST(ScnButtons, RegisterButtonBounds) {
  struct Case {
    const char* name;
    const char* source;
    int16_t reg;
    bool added;
    bool drawn;
  } cases[] = {
      {"pattern", "SPR.row", 5, true, true},
      {"sprite file in any case", "spr.one", 5, true, true},
      {"missing pattern", "SPR.none", 5, true, false},
      {"no sprite file", "NONE.row", 5, false, false},
      {"no dot", "SPR", 5, false, false},
      {"register 1024", "SPR.row", 1024, true, true},
      {"register -1", "SPR.row", -1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ButtonFixture f;
    f.Begin();
    for (int16_t& r : f.player.Registers) r = 99;
    const std::vector<uint8_t> before = f.ScreenBytes();
    f.player.AddRegisterButton(register_record(c.reg, c.source, "next", "label").data());
    EXPECT_EQ(f.player.ButtonList.size(), c.added ? 1u : 0u);
    EXPECT_EQ(f.ScreenBytes() != before, c.drawn);
    for (int x = 95; x < 135; x += 5) f.Move(x, 105);
    if (c.added && !c.drawn) {
      EXPECT_EQ(f.player.FocusedButton, nullptr);
    }
    const int written = c.added && c.drawn && c.reg >= 0 && c.reg < 1024 ? 1 : 0;
    int changed = 0;
    for (int16_t r : f.player.Registers) changed += r != 99;
    EXPECT_EQ(changed, written);
  }
}
