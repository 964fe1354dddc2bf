/*
 * Checks a scenario state block both as raw bytes and through its record handles. The first test
 * writes through the setters and reads the values back from the block's own bytes, so an error in
 * a field offset or record stride shows up. The second works through the handles alone: index
 * limits, speaker truncation and the filling of a window's text page, whose steps build on each
 * other's TextEnd and LineCount.
 */
#include "engine/scenario/scn_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/le.h"

// The block is a file format: each accessor must land on its byte offset from the block's
// start, whatever the record index.
TEST(ScnState, AccessorsWriteAtTheirFileOffsets) {
  auto block = std::make_unique<ScnStateBlock>();
  ScnStateBlock& b = *block;
  const uint8_t* d = b.data();
  b.SetWindowIndex(0x01020304);
  b.SetSavedWaitState(12);
  b.SetLayerCount(2);
  b.SetWindowCount(3);
  b.SetPartCount(4);
  b.SetAnimationCount(5);
  b.SetButtonCount(6);
  b.SetCallRecords(7);
  b.SetHostValue(-8);
  // Layer 8, window 7, part 20 and button 63 are the last valid indexes, where a wrong record size
  // shifts the offset furthest.
  b.Layer(8).SetState(4);
  b.Layer(8).SetY(-1);
  b.Window(7).SetTextEnd(2051);
  b.Window(1).SetLineCount(9);
  b.Window(1).SetNoPageWait(1);
  b.Part(20).SetKind(2);
  b.Button(63).SetKind(4);
  b.Button(0).SetX(300);

  struct Case {
    const char* field;
    size_t offset;
    int32_t value;
    int size;
  } cases[] = {
      {"WindowIndex", 0, 0x01020304, 4},
      {"SavedWaitState", 4, 12, 4},
      {"LayerCount", 8, 2, 4},
      {"WindowCount", 12, 3, 4},
      {"PartCount", 16, 4, 4},
      {"AnimationCount", 20, 5, 4},
      {"ButtonCount", 24, 6, 4},
      {"CallRecords", 28, 7, 4},
      {"HostValue", 32, -8, 4},
      {"effect layer State", 36 + 8 * 86 + 80, 4, 2},
      {"effect layer Y", 36 + 8 * 86 + 84, -1, 2},
      {"slot 7 TextEnd", 812 + 7 * 2196 + 2192, 2051, 4},
      {"slot 1 LineCount", 812 + 2196 + 72, 9, 4},
      {"slot 1 NoPageWait", 812 + 2196 + 76, 1, 1},
      {"part 20 Kind", 18380 + 20 * 134 + 132, 2, 2},
      {"button 63 Kind", 21196 + 63 * 254 + 252, 4, 2},
      {"button 0 x", 21196 + 240, 300, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // The wider reads are signed so that -8 and -1 compare equal; a one-byte field reads as
    // unsigned.
    int32_t got = c.size == 4 ? platform::rd_i32(d + c.offset) : c.size == 2 ? platform::rd_i16(d + c.offset)
                                                                            : d[c.offset];
    EXPECT_EQ(got, c.value);
  }
  // Nine layers end at 36 + 9 * 86 = 810 and 21 parts at 18380 + 21 * 134 = 21194; the next table
  // starts two bytes later, and no setter may spill into that gap.
  EXPECT_EQ(d[810], 0);
  EXPECT_EQ(d[21194], 0);
}

TEST(ScnState, RecordIndexesAreBoundedAndTextsKeepTheirNul) {
  auto block = std::make_unique<ScnStateBlock>();
  ScnStateBlock& b = *block;
  EXPECT_FALSE(b.Window(-1));
  EXPECT_FALSE(b.Window(8));
  EXPECT_FALSE(b.Layer(9));
  EXPECT_FALSE(b.Part(21));
  EXPECT_FALSE(b.Button(64));
  EXPECT_EQ(b.WindowNumber(b.Window(5)), 5);
  EXPECT_EQ(b.WindowNumber(WindowSlot()), -1);

  WindowSlot slot = b.Window(2);
  slot.SetSpeaker(std::string(100, 'n'));
  EXPECT_EQ(slot.Speaker(), std::string(63, 'n'));
  EXPECT_EQ(slot.data()[WindowSlot::kSpeaker + 63], 0);
  EXPECT_EQ(slot.data()[WindowSlot::kText], 0);  // the next field is untouched

  // A page takes records while they fit, and a TextEnd from a save that lies outside the
  // text takes nothing.
  uint8_t rec[200] = {200, 9};
  // Ten records take 2000 bytes; an eleventh would need 2200, but 51 more still fit.
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(slot.AppendRecord(rec, sizeof rec));
  EXPECT_FALSE(slot.AppendRecord(rec, sizeof rec));
  uint8_t small[51] = {51, 9};
  EXPECT_TRUE(slot.AppendRecord(small, sizeof small));  // exactly fills 2051
  EXPECT_EQ(slot.TextEnd(), 2051);
  EXPECT_EQ(slot.LineCount(), 11);
  for (int32_t bad : {-1, 3000}) {
    slot.SetTextEnd(bad);
    EXPECT_FALSE(slot.AppendRecord(small, 2));
  }
  // Ten long records plus the short one; refused appends leave the count alone.
  EXPECT_EQ(slot.LineCount(), 11);
}
