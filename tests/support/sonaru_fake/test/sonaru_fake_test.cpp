/*
 * Calls the SN_ functions directly and compares their return values, the log and the copied texts
 * with what was scripted. The record is process-wide, so each test opens with a Scope to start
 * empty and leave nothing behind for the next.
 */
#include "tests/support/sonaru_fake/sonaru_fake.h"

#include <gtest/gtest.h>

#include <cstring>

#include "sound/sonaru.h"

TEST(SonaruFake, RecordsCallsAndAnswersAsAFreshLibrary) {
  sonaru_fake::Scope fake;
  EXPECT_EQ(SN_GetWavEnabled(), 1);
  EXPECT_EQ(SN_GetWSMVolume(), 80);
  EXPECT_EQ(SN_SetVoiceVolume(55), 55);
  EXPECT_EQ(SN_PlayWav("data.arc", nullptr, 100, 2000, 80, 1), 0);
  EXPECT_EQ(SN_FadeWSM(100, 0, -5), 0);
  EXPECT_EQ(sonaru_fake::Log(), (std::vector<std::string>{"SN_GetWavEnabled()", "SN_GetWSMVolume()",
                                                          "SN_SetVoiceVolume(55)",
                                                          "SN_PlayWav(data.arc, (null), 100, 2000, 80, 1)",
                                                          "SN_FadeWSM(100, 0, -5)"}));
  // ASSERT rather than EXPECT, because the next line indexes element 0.
  ASSERT_EQ(sonaru_fake::CallsOf("SN_PlayWav").size(), 1u);
  EXPECT_EQ(sonaru_fake::CallsOf("SN_PlayWav")[0].args[4], "80");
}

TEST(SonaruFake, ScriptedResultsQueueBeforeTheirDefault) {
  sonaru_fake::Scope fake;
  sonaru_fake::QueueResults("SN_IsVoicePlaying", {1, 1});
  EXPECT_EQ(SN_IsVoicePlaying(), 1);
  EXPECT_EQ(SN_IsVoicePlaying(), 1);
  // Both queued results are used up and none is set, so the default 0 answers.
  EXPECT_EQ(SN_IsVoicePlaying(), 0);
  sonaru_fake::SetResult("SN_PlayVoice", int32_t(0x80000003));
  // Queued after SetResult, yet it answers first: the order of scripting does not matter.
  sonaru_fake::QueueResults("SN_PlayVoice", {0});
  EXPECT_EQ(SN_PlayVoice("v.vpk", 1, 2, 100), 0);
  EXPECT_EQ(SN_PlayVoice("v.vpk", 1, 2, 100), int32_t(0x80000003));
  sonaru_fake::Reset();
  EXPECT_EQ(SN_PlayVoice("v.vpk", 1, 2, 100), 0);
  // Reset dropped the five earlier calls, leaving the one made after it.
  EXPECT_EQ(sonaru_fake::Log().size(), 1u);
}

TEST(SonaruFake, TrackTextsAreCopiedWithinTheCallersBuffer) {
  sonaru_fake::Scope fake;
  sonaru_fake::SetTrackText(2, std::string(80, 'L'), "Opening");
  char label[64];
  char name[128];
  // Filled with a nonzero byte so that a missing terminator would show in the comparison below.
  std::memset(label, 'x', sizeof label);
  EXPECT_EQ(SN_GetWSMLabel(2, label), 0);
  EXPECT_EQ(std::string(label), std::string(63, 'L'));
  EXPECT_EQ(SN_GetWSMName(2, name), 0);
  EXPECT_STREQ(name, "Opening");
  sonaru_fake::SetResult("SN_GetWSMName", int32_t(0x8000000D));
  std::memset(name, 'x', sizeof name);
  EXPECT_EQ(SN_GetWSMName(9, name), int32_t(0x8000000D));
  EXPECT_EQ(name[0], 'x') << "a failed query leaves the buffer alone";
}

TEST(SonaruFake, ListenerHearsEachCallUntilReset) {
  sonaru_fake::Scope fake;
  std::vector<std::string> heard;
  // Captures `heard` by reference, so the listener must be gone before any SN_ call made after
  // `heard` ends; the Reset below removes it.
  sonaru_fake::SetListener([&](const sonaru_fake::Call& c) {
    // Outside the fake's lock: the listener may read the record itself.
    heard.push_back(c.Text() + " #" + std::to_string(sonaru_fake::Calls().size()));
  });
  sonaru_fake::SetResult("SN_GetVoiceEnabled", 0);
  EXPECT_EQ(SN_GetVoiceEnabled(), 0);
  SN_StopVoice();
  sonaru_fake::Reset();
  SN_StopVoice();
  // The counts 1 and 2 show that a call is already in the log when the listener hears it. The
  // third call, after Reset, is absent.
  EXPECT_EQ(heard, (std::vector<std::string>{"SN_GetVoiceEnabled() #1", "SN_StopVoice() #2"}));
}
