// Typed text: speeds, markup, link words, the instant renderers and the ways out of a wait.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/engine/presentation/text/text_fixture.h"
#include "tests/engine/scenario/scn_window_fixture.h"

using scn_test::InkX;
using scn_test::InkY;
using scn_test::kFrameColour;
using scn_test::kFramedPitch;
using scn_test::kFramedX;
using scn_test::kFramedY;
using scn_test::u8;
using scn_test::WindowFixture;
using text_testing::ExactText;

namespace {

// Characters typed so far on the framed layout's line, by the pen (all double-byte).
int typed(const WindowFixture& f) { return (f.framed->PenX - kFramedX) / kFramedPitch; }

std::string script_with_line(const std::string& text) {
  return u8(u8"file \"t\"\nwindow \"イベント\"\nmsg 1\ntext \"") + text + "\"\nwait 0\n";
}

// The frame of each character and of the line's end, at each text speed: one character
// every delay + 1 frames, the whole line at once at 0, one per frame at -1. The text record
// runs in frame 1.
TEST(ScnText, TypingSpeeds) {
  struct Case {
    int speed;
    std::vector<int> char_frames;
    int end_frame;
  };
  const Case cases[] = {
      {0, {2, 2, 2, 2, 2}, 2},
      {1, {3, 5, 7, 9, 11}, 13},
      {3, {5, 9, 13, 17, 21}, 25},
      {-1, {2, 3, 4, 5, 6}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("speed " + std::to_string(c.speed));
    WindowFixture f(script_with_line(u8(u8"あいうえお")));
    f.player.SetTextSpeed(c.speed);
    f.Start();
    std::vector<int> char_frames;
    int end_frame = -1;
    for (int frame = 1; frame <= 40 && end_frame < 0; ++frame) {
      int before = typed(f);
      f.Frame();
      for (int n = before; n < typed(f); ++n) char_frames.push_back(frame);
      if (frame > 1 && f.player.WaitState != TScnPlay::kWaitTyping) end_frame = frame;
    }
    EXPECT_EQ(char_frames, c.char_frames);
    EXPECT_EQ(end_frame, c.end_frame);
    if (c.speed != 0) f.Frame();  // at speed 0 the next record runs in the same step
    EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitAdvance);
  }
}

// FlushText types the rest of the line at once whatever the speed, and leaves the speed as
// it was; outside typing it does nothing.
TEST(ScnText, FlushTextTypesTheRestOfTheLineAtOnce) {
  WindowFixture f(script_with_line(u8(u8"あいうえお")));
  f.player.SetTextSpeed(3);
  f.Start();
  f.Frame();  // the record: nothing typed yet
  ASSERT_EQ(f.player.WaitState, TScnPlay::kWaitTyping);
  ASSERT_EQ(typed(f), 0);
  const int32_t delay = f.player.TypingDelay;
  f.player.FlushText();
  EXPECT_EQ(typed(f), 5);
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitRun);  // the line is over
  EXPECT_EQ(f.player.TypingDelay, delay);
  const std::vector<uint8_t> screen = f.ScreenBytes();
  const int32_t pen = f.framed->PenX;
  f.player.FlushText();
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitRun);
  EXPECT_EQ(f.framed->PenX, pen);
  EXPECT_EQ(f.ScreenBytes(), screen);
}

// Single-byte characters come with the next double-byte one, and a link word's characters
// all come in one step, whatever the limit.
TEST(ScnText, WhatOneSlowStepTypes) {
  WindowFixture f(script_with_line(u8(u8"ab[20]日本語")));
  f.player.SetTextSpeed(-1);
  f.Start();
  f.Frame();
  std::vector<int> pens;
  for (int i = 0; i < 4; ++i) {
    f.Frame();
    pens.push_back(f.framed->PenX - kFramedX);
  }
  EXPECT_EQ(pens, (std::vector<int>{24 + 50, 24 + 75, 24 + 75, 24 + 75}));
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitAdvance);
}

// Each markup's effect on the wait state, the line, the page record and the hooks, typed
// normally and while skipping. The line is the first of its page.
TEST(ScnText, Markup) {
  struct Case {
    const char8_t* text;
    bool skipping;
    int32_t state;
    int32_t line;
    int32_t line_count;
    uint8_t no_page_wait;
    bool page_mark;
    int waits;       // OnWait
    int steps;       // typing steps until the state is left (or 3)
    int pen;         // pen advance from the line's start
    bool name_tag;   // the speaker tag survives
  };
  const Case cases[] = {
      {u8"あい", false, 1, 1, 1, 0, false, 0, 1, 50, true},
      {u8"あ/cい", false, 11, 1, 1, 0, false, 1, 1, 25, true},
      {u8"あ/cい", true, 1, 1, 1, 0, false, 0, 1, 25, true},
      {u8"あ/pい", false, 12, 0, 1, 0, true, 1, 1, 25, true},
      {u8"あ/pい", true, 1, 0, 0, 0, false, 0, 1, 25, true},
      {u8"あ/nい", false, 1, 0, 1, 1, true, 0, 1, 25, true},
      {u8"あ/nい", true, 1, 0, 1, 1, true, 0, 1, 25, true},
      {u8"あ/rい", false, 12, 0, 1, 0, false, 0, 1, 25, false},
      {u8"あ/rい", true, 12, 0, 1, 0, false, 0, 1, 25, false},
      {u8"あ/xい", false, 1, 1, 1, 0, false, 0, 1, 50, true},
      {u8"あ/", false, 1, 1, 1, 0, false, 0, 1, 25, true},
      {u8"[20]かう", false, 1, 1, 1, 0, false, 0, 1, 50, true},
      {u8"<21かな>あい", true, 1, 1, 1, 0, false, 0, 1, 50, true},
      // A malformed "[" or "<" stops the step before its digits, which then type as text.
      {u8"あ[x1い", false, 1, 1, 1, 0, false, 0, 2, 25 + 12 + 12 + 25, true},
      {u8"あ<0い", true, 1, 1, 1, 0, false, 0, 2, 25 + 12 + 25, true},
      {u8"あ[", false, 1, 1, 1, 0, false, 0, 2, 25, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(reinterpret_cast<const char*>(c.text)) + (c.skipping ? " skipping" : ""));
    WindowFixture f(script_with_line(u8(c.text)));
    f.player.SetTextSpeed(0);
    f.Start();
    f.Frame();
    ASSERT_EQ(f.player.WaitState, TScnPlay::kWaitTyping);
    int waits = 0;
    f.player.OnWait = [&](TScnPlay*) { ++waits; };
    f.framed->NameTag = "名";
    int steps = 0;
    while (steps < 3 && f.player.WaitState == TScnPlay::kWaitTyping) {
      f.player.Skipping = c.skipping;
      f.player.TypeStep();
      ++steps;
    }
    WindowSlot slot = f.player.CurrentWindow;
    EXPECT_EQ(f.player.WaitState, c.state);
    EXPECT_EQ(f.framed->Line, c.line);
    EXPECT_EQ(slot.LineCount(), c.line_count);
    EXPECT_EQ(slot.NoPageWait(), c.no_page_wait);
    EXPECT_EQ((slot.Flags() & WindowSlot::kPageMark) != 0, c.page_mark);
    EXPECT_EQ(waits, c.waits);
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(f.framed->PenX - kFramedX, c.pen);
    EXPECT_EQ(f.framed->NameTag.empty(), !c.name_tag);
  }
}

// A link word: its rectangle from the pen, with the font's descent below the line, drawn in
// the link colour while the text around it stays white; its characters are its word.
TEST(ScnText, LinkWords) {
  WindowFixture f(script_with_line(u8(u8"あ[25かな]日本語")));
  f.Ink("あ日本語");
  f.player.SetTextSpeed(0);
  f.Start();
  f.Frame();
  f.Frame();
  ASSERT_EQ(f.player.LinkList.size(), 1u);
  const LINKWORDS& w = *f.player.LinkList[0];
  EXPECT_EQ(w.Word, "日本");
  EXPECT_EQ(w.X0, kFramedX + 25);
  EXPECT_EQ(w.Y0, kFramedY);
  EXPECT_EQ(w.X1, kFramedX + 75);
  EXPECT_EQ(w.Y1, kFramedY + 24 + 5 + 2);
  EXPECT_EQ(f.player.CurrentLink, &w);
  EXPECT_EQ(f.framed->TextColor, 15);
  // Cyan (colour 5) is white (colour 15) without its red: the same blend over the window
  // image in blue and green, none in red.
  const uint8_t* link = f.Px(InkX(1) + 4, InkY(0) + 4);
  const uint8_t* plain = f.Px(InkX(3) + 4, InkY(0) + 4);
  const uint8_t* first = f.Px(InkX(0) + 4, InkY(0) + 4);
  EXPECT_GT(plain[2], 240);
  EXPECT_EQ(link[0], plain[0]);
  EXPECT_EQ(link[1], plain[1]);
  EXPECT_EQ(link[2], 0);
  EXPECT_EQ(std::vector<uint8_t>(first, first + 3), std::vector<uint8_t>(plain, plain + 3));

  // The pointer over the word underlines it; leaving it restores the screen exactly.
  const std::vector<uint8_t> before = f.ScreenBytes();
  f.player.MouseMove(0, 50, 490);
  f.Frame();
  EXPECT_EQ(f.player.HoverLink, &w);
  const uint8_t* under = f.Px(60, w.Y1 - 2);
  EXPECT_EQ(under[0], 0);
  EXPECT_EQ(under[1], 255);
  EXPECT_EQ(under[2], 255);
  f.player.MouseMove(0, 300, 300);
  f.Frame();
  EXPECT_EQ(f.player.HoverLink, nullptr);
  EXPECT_EQ(f.ScreenBytes(), before);

  // A click on the word goes to the host's hook and does not advance; without a hook it
  // does nothing; beside the word it advances.
  std::vector<std::string> clicked;
  f.player.OnLinkClick = [&](const char* word) { clicked.push_back(word); };
  f.player.MouseMove(0, 50, 490);
  f.player.MouseDown(0, 0, 50, 490);
  f.Frame();
  EXPECT_EQ(clicked, std::vector<std::string>{"日本"});
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitAdvance);
  f.player.OnLinkClick = nullptr;
  f.player.MouseDown(0, 0, 50, 490);
  f.Frame();
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitAdvance);
  f.player.MouseMove(0, 300, 300);
  f.player.MouseDown(0, 0, 300, 300);
  f.Frame();
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitEnded);
}

// The characters each renderer draws, in order, and the link words it records. The
// typewriter and DrawTextLine read the "[dd" form; a stored page keeps the older "[L" form,
// and turns the "[dd" form into plain text without its "[", first digit and "]".
TEST(ScnText, Renderers) {
  enum Renderer { kTypewriter, kTextLine, kStored };
  struct Case {
    Renderer renderer;
    const char8_t* text;
    const char8_t* drawn;  // the characters drawn
    const char8_t* word;   // the link word, or null
    int link_y1;           // below the pen's y
  };
  const Case cases[] = {
      {kTypewriter, u8"あ[25かな]日本語", u8"あ日本語", u8"日本", 31},
      {kTextLine, u8"あ[25かな]日本語", u8"あ日本語", u8"日本", 31},
      {kStored, u8"あ[25かな]日本語", u8"あ5かな日本語", nullptr, 0},
      {kStored, u8"あ[L日本]語", u8"あ日本語", u8"日本", 26},
      {kTypewriter, u8"a<21かな>bい/cう", u8"abい", nullptr, 0},
      {kTextLine, u8"a<21かな>bい/cう", u8"abい", nullptr, 0},
      {kStored, u8"あ/cい", u8"あ", nullptr, 0},
      {kStored, u8"あ/lい", u8"あ", nullptr, 0},
      {kStored, u8"あ/xい", u8"あい", nullptr, 0},
      {kTextLine, u8"あ/xい", u8"あ", nullptr, 0},
      // A link that meets the end of its text ends with it, keeping what it read.
      {kTypewriter, u8"[31]かう", u8"かう", u8"かう", 31},
      {kTextLine, u8"[31]かう", u8"かう", u8"かう", 31},
  };
  // A stored link word longer than the link buffer keeps what fits of it.
  {
    WindowFixture f(script_with_line(""));
    f.Start();
    f.Frame();
    std::string word;
    for (int i = 0; i < 70; ++i) word += "あ";
    const std::string text = "[L" + word + "]";
    std::memcpy(f.player.TextRecord + 2, text.c_str(), text.size() + 1);
    f.box.BeginText(f.framed, 0, reinterpret_cast<const char*>(f.player.TextRecord + 2));
    f.player.RenderStoredText(f.framed);
    ASSERT_EQ(f.player.LinkList.size(), 1u);
    EXPECT_EQ(f.player.LinkList[0]->Word, word.substr(0, 126));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.renderer) + " " + reinterpret_cast<const char*>(c.text));
    WindowFixture f(script_with_line(""));
    f.Start();
    f.Frame();
    tagTXTLAYOUT* l = f.framed;
    const std::string text = platform::utf8_to_cp932(u8(c.text));
    // Without a glyph cache every character is rendered, so the service sees each one.
    TFontCash* cache = l->Cache;
    l->Cache = nullptr;
    f.TakeQueried();
    f.player.TextRecord[0] = uint8_t(text.size() + 3);
    std::memcpy(f.player.TextRecord + 2, text.c_str(), text.size() + 1);
    const char* t = reinterpret_cast<const char*>(f.player.TextRecord + 2);
    f.box.BeginText(l, 0, t);
    if (c.renderer == kTypewriter) {
      f.player.WaitState = TScnPlay::kWaitTyping;
      f.player.TypingDelay = 0;
      f.player.TypeStep();
    } else if (c.renderer == kTextLine) {
      f.player.DrawTextLine(l, t);
    } else {
      f.player.RenderStoredText(l);
    }
    l->Cache = cache;
    std::string drawn;
    for (uint32_t code : f.TakeQueried()) {
      if (code > 0xFF) drawn += char(code >> 8);
      drawn += char(code & 0xFF);
    }
    EXPECT_EQ(drawn, platform::utf8_to_cp932(u8(c.drawn)));
    if (c.word) {
      ASSERT_EQ(f.player.LinkList.size(), 1u);
      EXPECT_EQ(f.player.LinkList[0]->Word, platform::utf8_to_cp932(u8(c.word)));
      EXPECT_EQ(f.player.LinkList[0]->Y1 - f.player.LinkList[0]->Y0, c.link_y1);
    } else {
      EXPECT_TRUE(f.player.LinkList.empty());
    }
  }
}

// Every reader stops at the text's end, whatever comes before it: the texts sit in blocks of
// exactly their size.
TEST(ScnText, ReadersStopAtTheEnd) {
  const std::string texts[] = {
      "\x82\xa0\x82",          // a lone lead byte
      "\x82\xa0/",             // a trailing '/'
      "\x82\xa0[",             // "[" at the end
      "\x82\xa0[2",            // its digits cut
      "\x82\xa0[21\x82",       // the reading cut inside a code
      "\x82\xa0[21\x82\xa9]",  // the link's characters missing
      "[21\x82\xa9]\x82",      // the link's character cut
      "\x82\xa0<2",            // a ruby group cut
      "\x82\xa0<21\x82\xa9",   // a ruby group without its '>'
      "\x82\xa0[L\x82\xa9",    // a stored link without its ']'
  };
  for (const std::string& bytes : texts) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    WindowFixture f(script_with_line(""));
    f.Start();
    f.Frame();
    tagTXTLAYOUT* l = f.framed;
    ExactText exact(bytes);
    f.box.BeginText(l, 0, exact.c_str());
    f.player.WaitState = TScnPlay::kWaitTyping;
    f.player.TypingDelay = -1;  // one character per step
    for (int i = 0; i < 10 && f.player.WaitState == TScnPlay::kWaitTyping; ++i) f.player.TypeStep();
    EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitRun);
    EXPECT_LE(size_t(l->Column), bytes.size());
    f.box.BeginText(l, 0, exact.c_str());
    f.player.DrawTextLine(l, exact.c_str());
    f.box.BeginText(l, 0, exact.c_str());
    f.player.RenderStoredText(l);
  }
}

// Advance while a line types finishes it in the next step without leaving the typing state
// by itself; in a click wait it goes on with the next record.
TEST(ScnText, AdvanceAndResume) {
  WindowFixture f(u8(u8"file \"t\"\nwindow \"イベント\"\nmsg 1\ntext \"あいうえお/c\"\ntext \"か\"\nwait 0\n"));
  f.player.SetTextSpeed(3);
  f.Start();
  for (int i = 0; i < 5; ++i) f.Frame();
  ASSERT_EQ(typed(f), 1);
  f.player.Advance();
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitTyping);
  EXPECT_TRUE(f.player.Skipping);
  EXPECT_EQ(f.player.TypingDelay, 0);
  f.Frame();
  EXPECT_EQ(typed(f), 5);
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitClick);
  f.player.Advance();
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitRun);
  EXPECT_EQ(f.player.TypingDelay, 3);
  EXPECT_FALSE(f.player.Skipping);
  f.Frame();  // the next line, one line lower
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitTyping);
  EXPECT_EQ(f.framed->Line, 1);

  // Resume leaves a wait by itself: a framed window starts again from its first line.
  f.player.WaitState = TScnPlay::kWaitAdvance;
  f.player.Skipping = true;
  f.player.TypingDelay = 0;
  f.player.Resume();
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitRun);
  EXPECT_EQ(f.framed->Line, 0);
  EXPECT_EQ(f.player.TypingDelay, 3);
  EXPECT_FALSE(f.player.Skipping);
}

}  // namespace
