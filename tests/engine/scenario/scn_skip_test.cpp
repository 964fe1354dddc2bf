// Skipping: the speed setters' ranges, Ctrl over read and unread text with and without the
// read-text limit, read text flying by on its own, and the read-skip switch in a page wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/engine/scenario/scn_window_fixture.h"

using scn_test::u8;
using scn_test::WindowFixture;

namespace {

// Three pages of one line each, an event after each page.
std::string three_pages(uint32_t first, uint32_t second, uint32_t third) {
  std::string s = "file \"t\"\n" + u8(u8"window \"イベント\"\n");
  const std::string lines[] = {u8(u8"あ"), u8(u8"い"), u8(u8"う")};
  const uint32_t ids[] = {first, second, third};
  for (int i = 0; i < 3; ++i)
    s += "msg " + std::to_string(ids[i]) + "\ntext \"" + lines[i] + "\"\npage\nevent " + std::to_string(i + 1) + "\n";
  return s + "wait 1000\n";
}

void mark_read(TScnPlay& p, uint32_t id) { p.ReadText[id / 8] |= uint8_t(1 << (id % 8)); }

// Frames until the player waits at a page end, at most max.
bool run_to_page_wait(WindowFixture& f, int max = 30) {
  for (int i = 0; i < max; ++i) {
    if (f.player.WaitState == TScnPlay::kWaitPage && !f.player.Skipping) return true;
    f.Frame();
  }
  return f.player.WaitState == TScnPlay::kWaitPage;
}

}  // namespace

// Every speed setter makes values below -1 into 0 and values above 100 into 100; -1 stays.
// The three typing settings start the typing count again and end this step's skipping.
TEST(ScnSkip, SettersClampTheirValue) {
  struct Setter {
    const char* name;
    void (TScnPlay::*set)(int32_t);
    int32_t TScnPlay::*field;
    bool typing;
  } setters[] = {
      {"text speed", &TScnPlay::SetTextSpeed, &TScnPlay::TextSpeed, true},
      {"auto text speed", &TScnPlay::SetAutoTextSpeed, &TScnPlay::AutoTextSpeed, true},
      {"auto wait", &TScnPlay::SetAutoWait, &TScnPlay::AutoWait, true},
      {"spare wait", &TScnPlay::SetSpareWait, &TScnPlay::SpareWait, false},
  };
  struct Value {
    int32_t given, stored;
  } values[] = {{-5, 0}, {-2, 0}, {-1, -1}, {0, 0}, {3, 3}, {100, 100}, {101, 100}, {250, 100}, {INT32_MIN, 0}};
  for (const Setter& s : setters) {
    for (const Value& v : values) {
      SCOPED_TRACE(testing::Message() << s.name << " " << v.given);
      TScnPlay p;
      p.TypingCounter = 7;
      p.Skipping = true;
      (p.*s.set)(v.given);
      EXPECT_EQ(p.*s.field, v.stored);
      EXPECT_EQ(p.TypingCounter, s.typing ? 0 : 7);
      EXPECT_EQ(p.Skipping, !s.typing);
    }
  }
}

// Ctrl at the first page's wait. Limited to read text, Ctrl over an unread message does
// nothing at all (no skip, no page turn, the voice left alone); over a read one it skips and
// the next unread message stops it. Without read-text skip Ctrl skips unread text too.
// Without the limit, read text flies by on its own and unread text types as usual.
TEST(ScnSkip, CtrlOverReadAndUnreadText) {
  struct Case {
    const char* name;
    bool limit, skip_read;
    std::vector<uint32_t> read;  // messages begun before
    bool ctrl;
    std::vector<int32_t> events;  // pages passed in the end
    bool manual_skip;
  } cases[] = {
      {"limited, unread", true, true, {}, true, {}, false},
      {"limited, read, then unread", true, true, {1}, true, {1}, false},
      {"limited, all read", true, true, {1, 2, 3}, true, {1, 2, 3}, true},
      {"read skip off, unread", true, false, {}, true, {1, 2, 3}, true},
      {"no limit, read text alone", false, true, {1}, false, {1}, false},
      {"no limit, nothing read", false, true, {}, false, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowFixture f(three_pages(1, 2, 3));
    f.Ink("あいう");
    f.RecordAll();
    f.CollectEvents();
    f.player.SetTextSpeed(0);
    f.player.SkipReadLimit = c.limit;
    f.player.SkipRead = c.skip_read;
    for (uint32_t id : c.read) mark_read(f.player, id);
    f.Start();
    ASSERT_TRUE(run_to_page_wait(f));
    f.log.clear();
    if (c.ctrl) {
      f.player.KeyDown(17, 0);
      if (c.events.empty()) {
        EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitPage);
        EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "SN_StopVoice()"), 0);
      }
    }
    for (int i = 0; i < 30; ++i) f.Frame();
    EXPECT_EQ(f.events, c.events);
    EXPECT_EQ(f.player.ManualSkip, c.manual_skip);
    if (c.events.size() < 3) {
      EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitPage);
    }
    if (c.ctrl) {
      f.player.KeyUp(17, 0);
      EXPECT_FALSE(f.player.ManualSkip);
    }
  }
}

// Switching read-text skip on while the player waits at a page end turns the page when
// the limit is clear; the next unread page types and waits as usual. With the limit set it
// only switches the mode.
TEST(ScnSkip, SkipReadTurnsAWaitingPage) {
  for (bool limit : {false, true}) {
    SCOPED_TRACE(limit);
    WindowFixture f(three_pages(1, 2, 3));
    f.Ink("あいう");
    f.CollectEvents();
    f.player.SetTextSpeed(0);
    f.player.SkipReadLimit = limit;
    f.Start();
    ASSERT_TRUE(run_to_page_wait(f));
    f.player.SetSkipRead(true);
    EXPECT_TRUE(f.player.SkipRead);
    EXPECT_EQ(f.player.WaitState, limit ? TScnPlay::kWaitPage : TScnPlay::kWaitRun);
    for (int i = 0; i < 30; ++i) f.Frame();
    EXPECT_EQ(f.events, limit ? std::vector<int32_t>{} : std::vector<int32_t>{1});
    EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitPage);
  }
}

// A message id of 65536 or more is never taken for read text: shown twice after an unread
// or a read message, it waits at its page both times while read-text skip is on (after a
// read message, the read one flies by).
TEST(ScnSkip, LargeMessageIdsAreNeverRead) {
  for (bool first_read : {false, true}) {
    SCOPED_TRACE(first_read ? "after a read message" : "after an unread message");
    WindowFixture f(three_pages(4, 65536, 65536));
    f.Ink("あいう");
    f.CollectEvents();
    f.player.SetTextSpeed(0);
    f.player.SkipRead = true;
    mark_read(f.player, 0);  // 65536's bit, were it counted modulo the table
    if (first_read) mark_read(f.player, 4);
    f.Start();
    for (int page = first_read ? 2 : 1; page <= 3; ++page) {
      SCOPED_TRACE(page);
      ASSERT_TRUE(run_to_page_wait(f));
      EXPECT_FALSE(f.player.AlreadyRead);
      EXPECT_EQ(f.events.size(), size_t(page - 1));
      f.player.Advance();
    }
  }
}
