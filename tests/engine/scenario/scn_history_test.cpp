// The history ring and its view.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/le.h"
#include "tests/engine/scenario/scn_fixture.h"

using scn_test::ScnFixture;
using scn_test::u8;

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
// inside the ring, the count stays 0..256, and the write index wraps without overflow.
TEST(ScnHistory, CountersFromASaveStayInsideTheRing) {
  struct Case {
    int32_t write, count;
    int32_t entry;      // where the next line goes
    int32_t count_after;
  } cases[] = {
      {-5, 3, 251, 4}, {INT_MAX, 256, 255, 256}, {INT_MIN, 10, 0, 11}, {7, 1000, 7, 256}, {7, -4, 7, 1},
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
    EXPECT_EQ(f.player.HistoryWrite, int32_t(uint32_t(c.write) + 1u));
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

}  // namespace
