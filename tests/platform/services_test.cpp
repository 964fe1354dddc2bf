/*
 * Checks the process-wide clock, random numbers and message boxes. The scoped objects put a fake
 * in place, so the free functions called afterwards reach it instead of the real service.
 */
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/random.h"
#include "platform/headless/manual_clock.h"
#include "platform/testing/recording_message_boxes.h"

using namespace platform;

TEST(Clock, ManualClockStepsAndReachesAcrossWraps) {
  ManualClock fake(100);
  ScopedClock installed(&fake);
  EXPECT_EQ(time_get_time(), 100u);
  // Sleeping moves the manual clock forward by 33 instead of waiting.
  sleep_ms(33);
  EXPECT_EQ(time_get_time(), 133u);

  struct Case {
    uint32_t now, deadline;
    bool reached;
  } cases[] = {
      {10, 10, true},
      {9, 10, false},
      {0x80000005u, 0x7FFFFFF0u, true},   // crossing 2^31: a signed compare gets this wrong
      {0x7FFFFFF0u, 0x80000005u, false},
      {5, 0xFFFFFFF0u, true},             // across the 2^32 wrap
      {0xFFFFFFF0u, 5, false},
  };
  // The expected results follow the sign of now - deadline in 32 wrapped bits: 5 - 0xFFFFFFF0 is
  // 21, so reached; the reverse is -21, so not.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    EXPECT_EQ(time_reached(c.now, c.deadline), c.reached);
  }
}

TEST(Clock, SystemClockIsInstalledByDefault) {
  uint32_t a = time_get_time();
  uint32_t b = time_get_time();
  EXPECT_TRUE(time_reached(b, a));
}

TEST(Random, SharedSeedableFifteenBitSequence) {
  crt_srand(12345);
  int first[8];
  for (int& v : first) {
    v = crt_rand();
    EXPECT_GE(v, 0);
    EXPECT_LE(v, kCrtRandMax);
  }
  crt_srand(12345);
  for (int v : first) EXPECT_EQ(crt_rand(), v);
  // The C standard's reference generator, seeded with 1, starts 16838, 5758, 10113.
  CrtRandom r;
  // A default-constructed generator starts as if seeded with 1, whatever crt_srand set before.
  EXPECT_EQ(r.Next(), 16838);
  EXPECT_EQ(r.Next(), 5758);
  EXPECT_EQ(r.Next(), 10113);
}

TEST(MessageBoxes, RecorderTakesTheBoxesAndAnswers) {
  RecordingMessageBoxes rec;
  rec.answers = {MessageBoxResult::No};
  ScopedMessageBoxes installed(&rec);
  set_application_title("タイトル");
  EXPECT_EQ(message_boxes().Show("終了しますか。", "x", MessageBoxKind::YesNo), MessageBoxResult::No);
  show_message("ファイル");
  // The single queued answer went to the first box; with none left, the recorder answers Ok.
  EXPECT_EQ(message_boxes().Show("q", "x", MessageBoxKind::OkCancel), MessageBoxResult::Ok);
  ASSERT_EQ(rec.shown.size(), 3u);
  EXPECT_EQ(rec.shown[1].text, "ファイル");
  EXPECT_EQ(rec.shown[1].caption, "タイトル");
  EXPECT_EQ(rec.shown[1].kind, MessageBoxKind::Ok);
}
