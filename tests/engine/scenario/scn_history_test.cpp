// The history ring and its view.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "engine/presentation/menu/menu_man.h"
#include "platform/le.h"
#include "tests/engine/scenario/scn_fixture.h"
#include "tests/engine/scenario/scn_window_fixture.h"
#include "tests/support/image_set_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/arc_writer.h"

using scn_test::kBgColour;
using scn_test::kFrameColour;
using scn_test::ScnFixture;
using scn_test::u8;
using scn_test::WindowFixture;
using testing_support::ScrollBarGeometry;

namespace {

// The ring keeps the newest 256 entries: after 300 lines the oldest held is line 44, and an
// index past the newest gives the newest.
TEST(ScnHistory, TheRingKeepsTheNewest256) {
  ScnFixture f("file \"t\"\nnop\n");
  EXPECT_EQ(f.player.GetHistoryLine(0), nullptr);
  for (int i = 0; i < 300; ++i) f.player.AddHistoryLine(("line " + std::to_string(i)).c_str());
  EXPECT_EQ(f.player.HistoryCount, 256);
  EXPECT_EQ(f.player.HistoryWrite, 300);
  EXPECT_STREQ(f.player.GetHistoryLine(0), "line 44");
  EXPECT_STREQ(f.player.GetHistoryLine(255), "line 299");
  EXPECT_STREQ(f.player.GetHistoryLine(1000), "line 299");
  EXPECT_STREQ(f.player.GetHistoryLine(-3), "line 44");
}

// Entries fit their 64 bytes with their NUL: lines are cut at 63 bytes, speaker names at 57
// bytes, or 37 with the "#" and the 20-byte voice record behind them. A double-byte
// character that would be split is left out whole.
TEST(ScnHistory, EntriesAreCutToFit) {
  std::string kanas;  // 80 bytes: "あ" is two bytes in CP932
  for (int i = 0; i < 40; ++i) kanas += "あ";
  struct Case {
    const char* what;
    bool speaker;
    bool voiced;
    std::string text;
    size_t kept;  // bytes of text kept
  } cases[] = {
      {"a line of 100 bytes", false, false, std::string(100, 'x'), 63},
      {"a line whose 63rd byte is a lead byte", false, false, kanas, 62},
      {"a short line", false, false, "/c", 2},
      {"a name without a voice", true, false, std::string(100, 'n'), 57},
      {"a name with a voice", true, true, std::string(100, 'n'), 37},
      {"a double-byte name with a voice", true, true, "n" + kanas, 37},
      {"a double-byte name without a voice", true, false, kanas, 56},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScnFixture f("file \"t\"\nnop\n");
    uint8_t voice[20] = {};
    for (int i = 0; i < 20; ++i) voice[i] = uint8_t(i + 1);  // the offset field (16..19) not 0
    if (c.voiced) f.player.SetVoiceRecord(voice, 20);
    if (c.speaker) f.player.AddHistorySpeaker(c.text.c_str());
    else f.player.AddHistoryLine(c.text.c_str());
    const auto* entry = reinterpret_cast<const uint8_t*>(f.player.GetHistoryLine(0));
    ASSERT_NE(entry, nullptr);
    std::string expected = c.text.substr(0, c.kept);
    if (c.speaker) expected = "%【" + expected + "】";
    EXPECT_EQ(f.player.HistoryText(0), expected);
    const size_t end = expected.size();
    if (c.voiced) {
      ASSERT_EQ(end + 22, 64u);
      EXPECT_EQ(entry[end + 1], '#');
      EXPECT_EQ(0, std::memcmp(entry + end + 2, voice, 20));
    } else {
      for (size_t i = end; i < 64; ++i) EXPECT_EQ(entry[i], 0) << i;
    }
  }
}

// The counters come back from save files: whatever they hold, entries are written and read
// inside the ring, the count stays 0..256, and the write index goes on without overflow, from
// INT_MAX to 0 (the next slot of the ring), so that it never turns negative.
TEST(ScnHistory, CountersFromASaveStayInsideTheRing) {
  struct Case {
    int32_t write, count;
    int32_t entry;      // where the next line goes
    int32_t count_after;
    int32_t write_after;
  } cases[] = {
      {-5, 3, 251, 4, -4},           {INT_MAX, 256, 255, 256, 0}, {INT_MIN, 10, 0, 11, INT_MIN + 1},
      {7, 1000, 7, 256, 8},          {7, -4, 7, 1, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.write) + " written, " + std::to_string(c.count) + " held");
    ScnFixture f("file \"t\"\nnop\n");
    f.player.HistoryWrite = c.write;
    f.player.HistoryCount = c.count;
    for (int32_t i = -1; i <= 300; ++i) f.player.GetHistoryLine(i);  // ASan checks every read
    f.player.AddHistoryLine("new");
    EXPECT_STREQ(reinterpret_cast<const char*>(f.player.HistoryBuffer.data() + 64 * c.entry), "new");
    EXPECT_EQ(f.player.HistoryCount, c.count_after);
    EXPECT_EQ(f.player.HistoryWrite, c.write_after);
    EXPECT_STREQ(f.player.GetHistoryLine(c.count_after - 1), "new");
  }
}

// A saved entry may fill its 64 bytes without a NUL: it is read as those 64 bytes.
TEST(ScnHistory, AnEntryWithoutItsNulIsReadAs64Bytes) {
  ScnFixture f("file \"t\"\nnop\n");
  f.player.AddHistoryLine("a");
  f.player.AddHistoryLine("b");
  std::memset(f.player.HistoryBuffer.data(), 'z', 128);
  EXPECT_EQ(f.player.HistoryText(0), std::string(64, 'z'));
  EXPECT_EQ(f.player.HistoryText(1), std::string(64, 'z'));
}

// While the host runs a call of its own (OnCallReturn set) nothing enters the history; text
// lines under fast-forward do not either, while page ends do.
TEST(ScnHistory, WhatEntersTheHistory) {
  ScnFixture f(u8(u8R"(file "t"
  msg 1
  speaker "花子" ""
  text "一"
  page
  text "二"
  page
  wait 0
)"));
  f.player.OnCallReturn = [](TScnPlay*) {};
  f.player.AddHistoryLine("x");
  f.player.AddHistorySpeaker("y");
  EXPECT_EQ(f.player.HistoryCount, 0);
  f.player.OnCallReturn = nullptr;
  f.Load("t");
  f.player.FastForward = true;
  f.player.Execute();  // the speaker ends the fast-forwarded run without an entry
  f.player.Execute();
  std::vector<std::string> held;
  for (int32_t i = 0; i < f.player.HistoryHeld(); ++i) held.emplace_back(f.player.HistoryText(i));
  EXPECT_EQ(held, (std::vector<std::string>{"/", "/"}));
}


// ----- The view.

const uint8_t kHalfBg[3] = {50, 60, 70};
const uint8_t kBlue[3] = {255, 0, 0}, kCyan[3] = {255, 255, 0};

// The window fixture with the layout "History" (frameless, at (80, 48), 20 rows 26 pixels
// apart), a data archive holding "Data\VscrBar.mbf" (unless told otherwise), the scroll bar
// loaded from it as the host's start-up does, and a voice pack.
class HistoryFixture : public WindowFixture {
 public:
  explicit HistoryFixture(std::string_view source, bool scroll_bar = true) : WindowFixture(source) {
    history = Layout("History", 80, 48, 25, 20, 1, 2, nullptr, 0, 0);
    tools::ArcWriter arc;
    if (scroll_bar) arc.Add("Data", "VscrBar.mbf", testing_support::ScrollBarSet());
    arc.Add("Data", "other", std::string("x"));
    EXPECT_TRUE(arc.Write(dir.File("data.arc")));
    player.DataArchive = std::make_unique<TArcLoad>();
    EXPECT_TRUE(player.DataArchive->Open(dir.File("data.arc")));
    player.LoadScrollBar("Data\\VscrBar.mbf");
    dir.Write("voice.vpk", std::vector<uint8_t>(16, 0));
    player.SetVoiceArchive(dir.File("voice.vpk"));
    BindSoundLibrary(player.Sound);
    player.SetTextSpeed(0);
  }
  void MoveTo(int x, int y) {
    player.MouseMove(0, x, y);
    player.Step(true);
  }
  void ClickAt(int button, int x, int y) {
    player.MouseMove(0, x, y);
    player.MouseDown(button, 0, x, y);
    player.Step(true);
  }
  // The outline colour on the top edge of a band at y (the pen is 2 pixels wide).
  bool EdgeIs(int x, int y, const uint8_t* bgr) const { return Is(x, y, bgr) || Is(x, y - 1, bgr); }

  testing_support::TempDir dir;
  tagTXTLAYOUT* history = nullptr;
};

// A voiced speaker, three lines and a page end: one band from the speaker's line to the
// line above the page end, blue, cyan under the pointer and blue again when it leaves; a
// click in it replays the voice. With fewer entries than rows nothing scrolls, and a right
// click closes the view onto the screen as it was.
TEST(ScnHistory, AVoicedSpeakerGetsABandThatReplaysTheVoice) {
  HistoryFixture f(u8(u8R"(file "t"
  window "イベント"
  msg 1
  voice 1 3400 1200
  speaker "花子" ""
  text "一"
  text "二"
  text "三"
  page
  msg 2
  text "四"
  wait 0
)"));
  f.Ink("【】花子一二三");
  f.RecordWindowHooks();
  f.player.OnHistoryClose = [&](TScnPlay*) { f.log.push_back("OnHistoryClose"); };
  f.Start();
  for (int i = 0; i < 20 && f.player.WaitState != TScnPlay::kWaitPage; ++i) f.Frame();
  ASSERT_EQ(f.player.WaitState, TScnPlay::kWaitPage);
  const std::vector<uint8_t> before = f.ScreenBytes();
  f.log.clear();

  f.player.ToggleHistory();
  EXPECT_TRUE(f.player.HistoryOpen);
  EXPECT_TRUE(f.player.Paused);
  EXPECT_FALSE(f.player.WindowShown);
  EXPECT_EQ(f.log, (std::vector<std::string>{"OnWindowShow false"}));
  EXPECT_EQ(f.player.HistoryLayout, f.history);
  EXPECT_EQ(f.history->TextRect.top, 8);
  EXPECT_TRUE(f.Is(400, 590, kHalfBg));  // the window is gone: the picture at half brightness
  // The speaker in colour 9 from the layout's left; the lines in colour 7, 25 pixels in.
  const uint8_t* name = f.Px(80 + 25 + 3 + 4, 48 + 4 + 4);  // 花
  EXPECT_TRUE(name[0] < 100 && name[2] > 200);
  const uint8_t* line = f.Px(80 + 25 + 3 + 4, 48 + 26 + 4 + 4);  // 一
  EXPECT_TRUE(line[0] > 200 && line[1] > 200 && line[2] > 200);
  EXPECT_TRUE(f.Is(80 + 3 + 8, 48 + 26 + 4 + 4, kHalfBg));  // where an unindented 一 would be

  // The band: x 88..748, from the speaker's line (48 - descent 5 + 2) to the page end's
  // line less the descent and 8 (48 + 5 * 26 - 5 - 8).
  ASSERT_EQ(f.player.HotSpotCount, 1);
  const VoiceHotSpot& spot = f.player.VoiceHotSpots[0];
  EXPECT_EQ(spot.State, 1);
  EXPECT_EQ(spot.X0, 88);
  EXPECT_EQ(spot.Y0, 45);
  EXPECT_EQ(spot.X1, 748);
  EXPECT_EQ(spot.Y1, 165);
  EXPECT_TRUE(f.EdgeIs(400, 45, kBlue));
  f.MoveTo(400, 100);
  EXPECT_EQ(f.player.FocusedHotSpot, 0);
  EXPECT_TRUE(f.EdgeIs(400, 45, kCyan));
  f.MoveTo(400, 300);
  EXPECT_EQ(f.player.FocusedHotSpot, -1);
  EXPECT_TRUE(f.EdgeIs(400, 45, kBlue));

  sonaru_fake::Reset();
  f.ClickAt(0, 400, 100);
  EXPECT_EQ(sonaru_fake::Log(), (std::vector<std::string>{"SN_GetVoiceEnabled()",
                                                          "SN_PlayVoice(" + f.dir.File("voice.vpk") + ", 1200, 3400, 100)"}));
  EXPECT_TRUE(f.player.HistoryOpen);

  // Five entries under twenty rows: nothing to scroll.
  EXPECT_EQ(f.player.ScrollBarMenu->GetItemMax(2), 0);
  f.player.WheelUp();
  EXPECT_EQ(f.player.HistoryTop(), 0);
  f.player.WheelDown();
  EXPECT_EQ(f.player.HistoryTop(), 0);

  f.log.clear();
  f.ClickAt(1, 400, 300);
  EXPECT_FALSE(f.player.HistoryOpen);
  EXPECT_FALSE(f.player.Paused);
  EXPECT_TRUE(f.player.WindowShown);
  EXPECT_EQ(f.log, (std::vector<std::string>{"OnHistoryClose", "OnWindowShow true", "OnWindowChange"}));
  EXPECT_EQ(f.ScreenBytes(), before);
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitPage);
}

// A saved speaker entry may carry a voice mark whose record would run past the entry: that
// voice is not read, and the speaker gets no band.
TEST(ScnHistory, AVoiceMarkIsReadOnlyInsideItsEntry) {
  HistoryFixture f("file \"t\"\nwait 0\n");
  f.Start();
  f.Frame();
  uint8_t voice[20] = {};
  voice[16] = 1;
  f.player.SetVoiceRecord(voice, 20);
  f.player.AddHistorySpeaker("a");
  f.player.AddHistoryLine("/");
  f.player.AddHistorySpeaker("b");
  f.player.AddHistoryLine("/");
  uint8_t* late = f.player.HistoryBuffer.data() + 2 * 64;  // the second speaker's entry
  const std::string name = "%【" + std::string(50, 'n') + "】";
  std::memset(late, '#', 64);
  std::memcpy(late, name.c_str(), name.size() + 1);
  f.player.ToggleHistory();
  ASSERT_TRUE(f.player.HistoryOpen);
  EXPECT_EQ(f.player.HotSpotCount, 1);
  EXPECT_EQ(f.player.VoiceHotSpots[0].Voice, f.player.HistoryBuffer.data() + 8);
}

// The view opens on the newest page and scrolls one entry at a time, by the wheel, the
// scroll bar's two buttons and its knob; a scroll bar whose image set is missing leaves the
// view scrolling by the wheel.
TEST(ScnHistory, TheViewScrolls) {
  for (bool scroll_bar : {true, false}) {
    SCOPED_TRACE(scroll_bar ? "with the scroll bar" : "without its image set");
    HistoryFixture f("file \"t\"\nwait 0\n", scroll_bar);
    f.Ink("line 0123456789");
    f.Start();
    f.Frame();
    for (int i = 0; i < 30; ++i) f.player.AddHistoryLine(("line " + std::to_string(i)).c_str());
    f.player.ToggleHistory();
    ASSERT_TRUE(f.player.HistoryOpen);
    EXPECT_EQ(f.player.HistoryTop(), 10);  // entries 10..29 fill the 20 rows
    f.player.WheelDown();
    EXPECT_EQ(f.player.HistoryTop(), 10);
    f.player.WheelUp();
    EXPECT_EQ(f.player.HistoryTop(), 9);
    f.player.WheelDown();
    EXPECT_EQ(f.player.HistoryTop(), 10);
    if (!scroll_bar) {
      EXPECT_EQ(f.player.ScrollBarMenu->GetItemCount(), 0);
      EXPECT_EQ(f.boxes.shown.size(), 1u);  // the missing file, as the archive reports it
      continue;
    }
    using G = ScrollBarGeometry;
    // The seventh character of the first row: "line 10" has one, "line 0" has none.
    auto seventh_inked = [&] { return !f.Is(80 + 25 + 6 * 12 + 7, 48 + 8, kHalfBg); };
    EXPECT_TRUE(seventh_inked());
    // The knob stands at the end of its track; the "UP" button moves one entry up.
    EXPECT_TRUE(f.Is(G::kX + 5, G::kTrackBottom + 5, std::vector<uint8_t>{0, 200, 200}.data()));
    f.ClickAt(0, G::kX + 5, G::kUpY + 5);
    EXPECT_EQ(f.player.HistoryTop(), 9);
    f.ClickAt(0, G::kX + 5, G::kDownY + 5);
    EXPECT_EQ(f.player.HistoryTop(), 10);
    // Dragging the knob to the top of the track shows the oldest entries.
    f.ClickAt(0, G::kX + 5, G::kTrackBottom + 2);
    f.MoveTo(G::kX + 5, 0);
    EXPECT_EQ(f.player.HistoryTop(), 0);
    EXPECT_FALSE(seventh_inked());
    EXPECT_TRUE(f.Is(G::kX + 5, G::kTrackTop + 5, std::vector<uint8_t>{0, 200, 200}.data()));
  }
}

// The host's toggle with an empty history closes the view that is not open: the screen comes
// back from "Msg" and the player is no longer paused. Without the layout "History" the view
// does not open.
TEST(ScnHistory, TogglingWithoutEntriesOrLayout) {
  HistoryFixture f("file \"t\"\nwait 0\n");
  int closed = 0;
  f.player.OnHistoryClose = [&](TScnPlay*) { ++closed; };
  f.Start();
  f.Frame();
  f.Fill(f.player.MsgUnit, kFrameColour);
  f.player.SetPause(true);
  f.player.ToggleHistory();
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(f.player.HistoryOpen);
  EXPECT_FALSE(f.player.Paused);
  EXPECT_TRUE(f.Is(400, 300, kFrameColour));

  f.player.AddHistoryLine("x");
  f.history->Name = "history";
  f.player.ToggleHistory();
  EXPECT_FALSE(f.player.HistoryOpen);
  EXPECT_FALSE(f.player.Paused);
  f.history->Name = "History";
  f.player.ToggleHistory();
  EXPECT_TRUE(f.player.HistoryOpen);
  f.player.ToggleHistory();
  EXPECT_FALSE(f.player.HistoryOpen);
  EXPECT_EQ(closed, 2);
}

// Opened while the host has the player paused (its menu over the game): the screen comes
// back from "Msg" and the window is reported shown before the view opens over it.
TEST(ScnHistory, OpeningWhilePausedStartsFromTheWindow) {
  HistoryFixture f("file \"t\"\nwait 0\n");
  f.Start();
  f.Frame();
  f.player.AddHistoryLine("x");
  f.Fill(f.player.MsgUnit, kFrameColour);
  f.player.SetPause(true);
  f.RecordWindowHooks();
  f.player.ToggleHistory();
  EXPECT_TRUE(f.player.HistoryOpen);
  EXPECT_EQ(f.log, (std::vector<std::string>{"OnWindowShow true", "OnWindowShow false"}));
  f.player.ToggleHistory();
  EXPECT_TRUE(f.Is(400, 300, kFrameColour));  // "Msg" took the screen as it was shown
}

}  // namespace
