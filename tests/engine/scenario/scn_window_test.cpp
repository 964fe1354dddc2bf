// Message windows: 'L' records, pages, showing, hiding and redrawing windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/file.h"
#include "tests/engine/scenario/scn_window_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/formats/bitmap_writer.h"
#include "tools/formats/mbf_writer.h"

using scn_test::InkX;
using scn_test::InkY;
using scn_test::kBgColour;
using scn_test::kFrameColour;
using scn_test::u8;
using scn_test::WindowFixture;

namespace {

const uint8_t kHalfBg[3] = {50, 60, 70};

// A stored record: length, opcode, the texts each with its NUL.
std::vector<uint8_t> record(uint8_t op, std::initializer_list<std::string> texts) {
  std::vector<uint8_t> r{0, op};
  for (const std::string& t : texts) {
    r.insert(r.end(), t.begin(), t.end());
    r.push_back(0);
  }
  r[0] = uint8_t(r.size());
  return r;
}

void store(WindowSlot slot, const std::vector<std::vector<uint8_t>>& records) {
  for (const auto& r : records) ASSERT_TRUE(slot.AppendRecord(r.data(), r.size()));
}

// Ink of a character cell of the novel layout: (55, 41), 28 apart, lines 26 apart.
int novel_ink_x(int column) { return 55 + column * 28 + 3 + 4; }
int novel_ink_y(int line) { return 41 + line * 26 + 4 + 4; }

std::vector<std::string> only(const std::vector<std::string>& log, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& s : log)
    if (s.rfind(prefix, 0) == 0) out.push_back(s);
  return out;
}

// A text line through the dispatcher, in a framed window and on a frameless page: the
// window is drawn when the page starts, the text types into it, and the hooks report it.
TEST(ScnWindow, PagesThroughTheDispatcher) {
  {
    WindowFixture f(u8(u8"file \"t\"\nwindow \"イベント\"\nmsg 1\ntext \"あい\"\nwait 0\n"));
    f.Ink("あい");
    f.player.SetTextSpeed(0);
    f.Start();
    f.RecordWindowHooks();
    f.Frame();  // the records up to the text line
    EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitTyping);
    f.Frame();  // the whole line at speed 0, then the wait
    EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitAdvance);
    EXPECT_EQ(f.player.State.WindowCount(), 1);
    EXPECT_EQ(f.player.CurrentWindow, f.player.State.Window(0));
    EXPECT_EQ(f.player.CurrentWindow.LayoutIndex(), 0);
    EXPECT_EQ(f.player.CurrentWindow.LineCount(), 1);
    EXPECT_EQ(f.player.CurrentWindow.Flags() & WindowSlot::kPageDrawn, WindowSlot::kPageDrawn);
    EXPECT_FALSE(f.player.Frameless);
    EXPECT_TRUE(f.player.WindowShown);
    EXPECT_TRUE(f.player.WindowFrameDrawn);
    EXPECT_EQ(f.player.CurrentLayout, f.framed);
    EXPECT_EQ(f.box.EraseBack, f.player.BgUnit);
    // The window image over the picture, two characters of ink, the picture above it.
    EXPECT_TRUE(f.Is(400, 300, kBgColour));
    EXPECT_TRUE(f.Is(400, 520, kFrameColour));
    EXPECT_FALSE(f.Is(InkX(0) + 4, InkY(0) + 4, kFrameColour));
    EXPECT_FALSE(f.Is(InkX(1) + 4, InkY(0) + 4, kFrameColour));
    EXPECT_TRUE(f.Is(InkX(2) + 4, InkY(0) + 4, kFrameColour));
    // The main window (layout 0) reports changes; the overlays are drawn after typing.
    // The first change report comes before the window counts as shown, so it stays silent.
    std::vector<std::string> want = {"OnWindowDraw", "OnWindowShow true", "OnWindowShow true", "OnWindowChange",
                                     "OnWindowDraw"};
    std::vector<std::string> got = only(f.log, "OnWindow");
    EXPECT_EQ(got, want);
  }
  {
    WindowFixture f(u8(u8"file \"t\"\nwindow \"ノベル\"\nmsg 1\ntext \"あい\"\nwait 0\n"));
    f.Ink("あい");
    f.player.SetTextSpeed(0);
    f.Start();
    f.RecordWindowHooks();
    f.Frame();
    f.Frame();
    EXPECT_TRUE(f.player.Frameless);
    EXPECT_TRUE(f.player.WindowShown);
    EXPECT_FALSE(f.player.WindowFrameDrawn);
    EXPECT_EQ(f.player.CurrentWindow.LayoutIndex(), 1);
    // The page is the picture at half brightness, kept in "Msg" as the erase backdrop.
    EXPECT_TRUE(f.Is(400, 300, kHalfBg));
    EXPECT_TRUE(f.Is(700, 590, kHalfBg));
    EXPECT_FALSE(f.Is(55 + 3 + 4, 41 + 4 + 4, kHalfBg));
    EXPECT_EQ(f.box.EraseBack, f.player.MsgUnit);
    EXPECT_EQ(TDIBBox::PixelAddress(f.player.MsgUnit, 400, 300)[0], kHalfBg[0]);
    // Layout 1 is not the main window: no change reports, but the file is reported.
    EXPECT_EQ(only(f.log, "OnWindowChange").size(), 0u);
    EXPECT_EQ(only(f.log, "OnFileChange"), std::vector<std::string>{"OnFileChange t"});
  }
}

// A screen update hides the window; the next page brings it back in full, also when the
// update loaded no new picture (the slot still counts its page as drawn).
TEST(ScnWindow, TheNextPageAfterAnUpdateDrawsTheWindow) {
  struct Case {
    const char* what;
    const char* update;
  } cases[] = {{"instant", "show 0\n"}, {"cross-fade", "show 27\n"}, {"re-shown", ".reshow\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WindowFixture f(u8(u8"file \"t\"\nwindow \"イベント\"\nmsg 1\ntext \"あい\"\nwait 0\n") + c.update +
                    u8(u8"msg 2\ntext \"う\"\nwait 0\n"));
    f.Ink("あいう");
    f.player.SetTextSpeed(0);
    f.Start();
    ASSERT_GT(f.TypeOut(), 0);
    ASSERT_EQ(f.player.WaitState, TScnPlay::kWaitAdvance);
    f.player.MouseDown(0, 0, 10, 10);
    f.Frame();
    for (int n = 0; n < 40 && f.player.WaitState != TScnPlay::kWaitAdvance; ++n) f.Frame();
    ASSERT_EQ(f.player.WaitState, TScnPlay::kWaitAdvance);
    EXPECT_EQ(f.player.CurrentWindow.LineCount(), 1);
    EXPECT_TRUE(f.player.WindowShown);
    EXPECT_TRUE(f.player.WindowFrameDrawn);
    EXPECT_TRUE(f.Is(400, 520, kFrameColour));
    EXPECT_FALSE(f.Is(InkX(0) + 4, InkY(0) + 4, kFrameColour));  // the new page's ink in it
    EXPECT_TRUE(f.Is(InkX(1) + 4, InkY(0) + 4, kFrameColour));   // and nothing of the old one
  }
}

// 'L' records: which slots they leave and what they draw. A closed window's area comes back
// from "Bg" even when no slot used it.
TEST(ScnWindow, WindowRecords) {
  struct Case {
    const char* name;
    const char8_t* records;
    int window_count;
    int slot0_layout;  // -2: not checked
    bool current_window;
    const char* layout_name;  // GetLayoutName
    int probe_x, probe_y;     // a pixel of the screen
    bool probe_is_bg;         // restored from "Bg"; else still black
  };
  const Case cases[] = {
      {"an empty name opens the default window", u8"window \"\"", 1, 0, true, "イベント", 400, 520, false},
      {"an unknown name opens the default window; in a frameless layout the picture comes first",
       u8"window \"ノベル\"\nwindow \"なし\"", 1, 0, true, "イベント", 400, 520, true},
      {"two windows in a row leave one slot with the second", u8"window \"イベント\"\nwindow \"ノベル\"", 1, 1, true,
       "ノベル", 400, 520, false},
      {"closing the open window removes its slot", u8"window \"-イベント\"", 0, -2, false, "イベント", 400, 520, true},
      {"closing a window without a slot restores its area only", u8"window \"-サブ\"", 1, 0, true, "イベント", 650,
       40, true},
      {"closing an unknown layout does nothing", u8"window \"-なし\"", 1, 0, true, "イベント", 400, 520, false},
  };
  const uint8_t black[3] = {0, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowFixture f(u8(u8"file \"t\"\n") + u8(c.records) + "\nwait 0\n");
    f.Start();
    f.Fill(f.box.Screen, black);
    f.Frame();
    EXPECT_EQ(f.player.State.WindowCount(), c.window_count);
    if (c.slot0_layout != -2) {
      EXPECT_EQ(f.player.State.Window(0).LayoutIndex(), c.slot0_layout);
    }
    EXPECT_EQ(bool(f.player.CurrentWindow), c.current_window);
    EXPECT_EQ(f.player.GetLayoutName(), c.layout_name);
    EXPECT_TRUE(f.Is(c.probe_x, c.probe_y, c.probe_is_bg ? kBgColour : black));
  }
}

// The sub window closes only when a slot uses it, and then gives back what lay under it.
TEST(ScnWindow, CloseSubWindow) {
  const uint8_t black[3] = {0, 0, 0};
  WindowFixture f(u8(u8"file \"t\"\nwindow \"サブ\"\nwait 0\n"));
  f.Start();
  f.Fill(f.box.Screen, black);
  f.player.CloseSubWindow();  // the default window's slot only
  EXPECT_EQ(f.player.State.WindowCount(), 1);
  EXPECT_TRUE(f.Is(650, 40, black));
  f.Frame();
  ASSERT_EQ(f.player.CurrentWindow.LayoutIndex(), 2);
  f.player.CloseSubWindow();
  EXPECT_EQ(f.player.State.WindowCount(), 0);
  EXPECT_FALSE(f.player.CurrentWindow);
  EXPECT_TRUE(f.Is(650, 40, kBgColour));
  EXPECT_TRUE(f.Is(599, 40, black));
}

// Hiding the window shows the bare picture; showing it again brings back exactly the screen
// it hid. A framed window that was never drawn cannot be hidden.
TEST(ScnWindow, HideAndShowRestoreTheScreen) {
  WindowFixture f(u8(u8"file \"t\"\nwindow \"イベント\"\nmsg 1\ntext \"あい/c\"\ntext \"う\"\nwait 0\n"));
  f.Ink("あいう");
  f.player.SetTextSpeed(0);
  f.Start();
  f.player.ToggleWindow();
  EXPECT_FALSE(f.player.WindowHiddenByUser);
  f.Frame();
  f.Frame();
  ASSERT_EQ(f.player.WaitState, TScnPlay::kWaitClick);
  const std::vector<uint8_t> shown = f.ScreenBytes();
  f.RecordWindowHooks();

  f.player.MouseDown(1, 0, 10, 10);
  f.Frame();
  EXPECT_TRUE(f.player.WindowHiddenByUser);
  EXPECT_FALSE(f.player.WindowShown);
  const TDIBUnit* bg = f.player.BgUnit;
  EXPECT_EQ(f.ScreenBytes(), std::vector<uint8_t>(bg->Pixels, bg->Pixels + size_t(bg->Stride) * size_t(bg->Height)));
  f.Frame();  // nothing moves while the window is hidden
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitClick);

  f.player.MouseDown(0, 0, 10, 10);
  f.Frame();
  EXPECT_FALSE(f.player.WindowHiddenByUser);
  EXPECT_TRUE(f.player.WindowShown);
  EXPECT_EQ(f.ScreenBytes(), shown);
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitClick);  // the click only showed the window
  std::vector<std::string> want = {"OnMenuShow false", "OnWindowShow false", "OnMenuShow true", "OnWindowShow true"};
  EXPECT_EQ(only(f.log, "On"), want);

  f.player.MouseDown(0, 0, 10, 10);
  f.Frame();
  f.Frame();
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitAdvance);
  EXPECT_FALSE(f.Is(InkX(0) + 4, InkY(1) + 4, kFrameColour));  // the next line, one line lower
}

// After the picture changed, a frameless page always comes back; a framed one only when its
// window is not about to get a new line: the next record decides.
// SaveMessageLayer keeps what the screen shows in "Msg", unless the user has hidden the
// window (the screen then lacks it, and "Msg" must keep the page with its window).
TEST(ScnWindow, SaveMessageLayerKeepsTheScreen) {
  WindowFixture f("file \"t\"\nwait 0\n");
  const uint8_t shown[3] = {11, 22, 33}, hidden[3] = {44, 55, 66};
  scn_test::ScreenHolder::Fill(f.box.Screen, shown);
  f.player.SaveMessageLayer();
  const TDIBUnit* msg = f.player.MsgUnit;
  ASSERT_EQ(msg->Stride, f.box.Screen->Stride);
  ASSERT_EQ(msg->Height, f.box.Screen->Height);
  EXPECT_EQ(std::memcmp(msg->Pixels, f.box.Screen->Pixels, size_t(msg->Stride) * size_t(msg->Height)), 0);
  scn_test::ScreenHolder::Fill(f.box.Screen, hidden);
  f.player.WindowHiddenByUser = true;
  f.player.SaveMessageLayer();
  const uint8_t* p = TDIBBox::PixelAddress(f.player.MsgUnit, 400, 300);
  EXPECT_EQ(std::vector<uint8_t>(p, p + 3), std::vector<uint8_t>(shown, shown + 3));
}

TEST(ScnWindow, RedrawWindows) {
  struct Case {
    const char* name;
    const char8_t* next;  // records after the first wait
    bool framed;
    bool text_back;
  };
  const Case cases[] = {
      {"framed, a text line for this window comes next", u8"text \"か\"", true, false},
      {"framed, another window comes next", u8"window \"ノベル\"\ntext \"か\"", true, true},
      {"framed, the same window comes next", u8"window \"イベント\"\ntext \"か\"", true, false},
      {"framed, the script ends", u8"", true, true},
      {"frameless, a text line comes next", u8"text \"か\"", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowFixture f(u8(u8"file \"t\"\n") + (c.framed ? "" : u8(u8"window \"ノベル\"\n")) + "wait 0\n" + u8(c.next) +
                    "\n");
    f.Ink("あいうえ");
    f.Start();
    f.Frame();
    ASSERT_EQ(f.player.WaitState, TScnPlay::kWaitAdvance);
    WindowSlot slot = f.player.State.Window(0);
    store(slot, {record(0x09, {"あい"}), record(0x09, {"うえ"})});
    // Counts from a save may promise more than the page stores: only the stored lines exist.
    slot.SetLineCount(40);
    slot.SetTextEnd(9999);
    f.Fill(f.box.Screen, kBgColour);
    f.player.RedrawWindows();
    EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitAdvance);
    if (c.framed) {
      EXPECT_TRUE(f.player.WindowShown);
      EXPECT_TRUE(f.Is(400, 580, kFrameColour));
      EXPECT_TRUE(f.player.WindowFrameDrawn);
      EXPECT_EQ(!f.Is(InkX(0) + 4, InkY(0) + 4, kFrameColour), c.text_back);
      EXPECT_EQ(!f.Is(InkX(1) + 4, InkY(1) + 4, kFrameColour), c.text_back);
      EXPECT_EQ(f.Differing(0, 450, 800, 600, kFrameColour), c.text_back ? 400 : 0);
      EXPECT_EQ(f.framed->Line, 0);  // put back
    } else {
      EXPECT_TRUE(f.Is(400, 590, kHalfBg));
      EXPECT_FALSE(f.Is(novel_ink_x(0), novel_ink_y(0), kHalfBg));
      EXPECT_FALSE(f.Is(novel_ink_x(1), novel_ink_y(1), kHalfBg));
      EXPECT_EQ(f.Differing(0, 0, 800, 600, kHalfBg), 400);
      EXPECT_EQ(f.novel->Line, 2);  // after the last record
    }
  }
}

// A frameless page stores its speaker lines; redrawn or restored from a save, they come back
// as "【name】" in the speaker colour, the lines below them in place.
TEST(ScnWindow, SpeakerLinesComeBack) {
  WindowFixture f(u8(u8"file \"t\"\nwindow \"ノベル\"\nwait 0\n"));
  f.Ink("【】おあいうえ");
  f.Start();
  f.Frame();
  WindowSlot slot = f.player.State.Window(0);
  const std::vector<std::vector<uint8_t>> page = {record('%', {"お", "face"}), record(0x09, {"あい"}),
                                                  record(0x09, {"うえ"})};
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_FALSE(f.Is(novel_ink_x(1), novel_ink_y(0), kHalfBg));  // お, after 【
    EXPECT_FALSE(f.Is(novel_ink_x(1), novel_ink_y(1), kHalfBg));  // い
    EXPECT_FALSE(f.Is(novel_ink_x(1), novel_ink_y(2), kHalfBg));  // え
    const uint8_t* name = f.Px(novel_ink_x(1), novel_ink_y(0));
    const uint8_t* text = f.Px(novel_ink_x(1), novel_ink_y(1));
    EXPECT_LT(name[0], 100);  // yellow: little blue
    EXPECT_GT(name[2], 200);
    EXPECT_GT(text[0], 200);  // white
    EXPECT_EQ(f.Differing(0, 0, 800, 600, kHalfBg), 7 * 100);
  };

  f.player.DimPage();
  f.novel->Line = 0;
  for (const auto& r : page) f.player.AppendStoredLine(slot, r.data());
  EXPECT_EQ(slot.LineCount(), 3);
  EXPECT_EQ(slot.TextEnd(), int32_t(page[0].size() + page[1].size() + page[2].size()));
  EXPECT_EQ(0, std::memcmp(slot.Text(), page[0].data(), page[0].size()));
  check("restored");
  EXPECT_EQ(f.novel->TextColor, 15);

  f.Fill(f.box.Screen, kBgColour);
  f.player.RedrawWindows();
  check("redrawn");

  // Restoring again from line 0 starts the page afresh, whichever record comes first.
  f.novel->Line = 0;
  f.player.AppendStoredLine(slot, page[0].data());
  EXPECT_EQ(slot.LineCount(), 1);
  EXPECT_EQ(slot.TextEnd(), int32_t(page[0].size()));
}

// With the "NAMES" image set, a framed window shows the plate of its name tag, or wipes the
// plate with the set's empty one when there is no tag.
TEST(ScnWindow, NamePlates) {
  auto plate = [](uint8_t blue) {
    tools::BitmapWriter w(40, 20, 32);
    w.Position(20, 420);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x) w.SetPixel(x, y, {blue, 0, 0, 255});
    return w.BuildBM();
  };
  testing_support::TempDir dir;
  tools::MbfWriter set;
  set.Add("クリア", plate(10)).Add("花子", plate(90));
  dir.Write("names.mbf", set.Build());
  WindowFixture f(u8(u8"file \"t\"\nwindow \"イベント\"\nmsg 1\ntext \"あ\"\nwait 0\n"));
  int fd = platform::file_open_read(dir.File("names.mbf"));
  ASSERT_NE(f.box.LoadMBF(dir.File("names.mbf"), fd, "NAMES"), nullptr);
  f.Start();
  ASSERT_EQ(f.player.NamePlates, f.box.FindMBF("NAMES"));
  f.Frame();
  EXPECT_EQ(f.Px(30, 430)[0], 10);
  f.framed->NameTag = "花子";
  f.player.ShowWindow();
  EXPECT_EQ(f.Px(30, 430)[0], 90);
  EXPECT_EQ(f.Px(65, 430)[0], kBgColour[0]);  // beside the plate: the picture
  f.framed->NameTag = "なし";
  f.player.ShowWindow();
  EXPECT_EQ(f.Px(30, 430)[0], 90);

  // Deleting the set through the compositor lets the player's pointer go with it, so the
  // next window shows no plate rather than reading a freed set (ASan would tell).
  f.box.DeleteMBF(f.box.FindMBF("NAMES"));
  EXPECT_EQ(f.player.NamePlates, nullptr);
  f.framed->NameTag = "花子";
  f.player.ShowWindow();
}

}  // namespace
