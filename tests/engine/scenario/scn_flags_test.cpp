/*
 * Assembles short scripts into a fresh ScnFixture and runs them to check how the player tests,
 * sets and reports flags and registers. Hooks and starting values go in first, StartScenario then
 * picks file "t", and frames are stepped until the script ends or stops. The verdict comes from
 * what the run leaves behind: the event numbers in order, the Flags and Registers tables and,
 * where reports matter, the hook log. Since every script gets its own player, no value carries
 * over between cases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/scenario/scn_play.h"
#include "tests/engine/scenario/scn_fixture.h"

using scn_test::ScnFixture;

// Conditional sequences, run frame by frame through the dispatcher. Flag 1 is set and flag 2
// clear before each run; register 1 holds 5 and register 2 holds 5.
TEST(ScnFlags, Conditionals) {
  // The events list shows which records ran and which were skipped. In "conditions do not nest",
  // flag 2 is clear, so the skip passes over the inner .if and stops at the first .endif; event 4
  // runs, the second .endif does nothing, and event 9 follows, giving {4, 9}.
  struct Case {
    const char* name;
    const char* records;
    std::vector<int32_t> events;
  } cases[] = {
      {"true runs the then-branch", ".if flag + 1\nevent 1\n.else\nevent 2\n.endif\nevent 9", {1, 9}},
      {"false runs the else-branch", ".if flag + 2\nevent 1\n.else\nevent 2\n.endif\nevent 9", {2, 9}},
      {"false without else", ".if flag + 2\nevent 1\nevent 3\n.endif\nevent 9", {9}},
      {"if-not inverts", ".ifnot flag + 2\nevent 1\n.endif\nevent 9", {1, 9}},
      {"a minus sign tests for clear", ".if flag - 2\nevent 1\n.endif\nevent 9", {1, 9}},
      {"conditions do not nest", ".if flag + 2\nevent 1\n.if flag + 1\nevent 3\n.endif\nevent 4\n.endif\nevent 9",
       {4, 9}},
      {"the record after a condition is never its end",
       ".if flag + 2\n.endif\nevent 1\n.endif\nevent 2", {2}},
      {"the record after an else is never its end", ".if flag + 1\nevent 1\n.else\n.endif\nevent 2\n.endif\nevent 3",
       {1, 3}},
      {"= on equal values", ".if reg 1 = 5\nevent 1\n.endif", {1}},
      {"< on equal values", ".if reg 1 < 5\nevent 1\n.endif\nevent 9", {9}},
      {"<= on equal values", ".if reg 1 <= 5\nevent 1\n.endif", {1}},
      {"> and >=", ".if reg 1 > 4\nevent 1\n.endif\n.if reg 1 >= 6\nevent 2\n.endif\nevent 9", {1, 9}},
      {"against a register", ".if reg 1 = reg 2\nevent 1\n.endif\n.if reg 1 < reg 3\nevent 2\n.endif", {1}},
      {"signed comparison", "reg = 3 -1\n.if reg 3 < 0\nevent 1\n.endif", {1}},
      {"an unknown test kind skips nothing", "raw 2E 01 58\nevent 1\n.endif", {1}},
      {"an unknown comparison skips nothing", "raw 2E 01 52 43 2A 00 01 00 05 00\nevent 1\n.endif", {1}},
      {"out-of-range flags read as clear", ".if flag - 1024\nevent 1\n.endif\n.if flag + -1\nevent 2\n.endif", {1}},
      {"out-of-range registers read as 0", ".if reg 5000 = 0\nevent 1\n.endif", {1}},
      {"seen tests", ".if seen \"t\"\nevent 1\n.endif\n.if seen \"nope\"\nevent 2\n.endif\n"
                     ".ifseen \"nope\"\nevent 3\n.endif\n.ifnotseen \"t\"\nevent 4\n.endif\nevent 9",
       {1, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The closing return finds no pending call and so ends the scenario, which lets RunToEnd
    // finish.
    ScnFixture f(std::string("file \"t\"\n") + c.records + "\nreturn\n");
    f.CollectEvents();
    // Set before the start, which leaves flags and registers as they are.
    f.player.Flags[1] = 1;
    f.player.Registers[1] = 5;
    f.player.Registers[2] = 5;
    f.player.StartScenario("t");
    // RunToEnd gives -1 when the scenario is still going after its frame limit.
    EXPECT_GT(f.RunToEnd(), 0);
    EXPECT_EQ(f.events, c.events);
  }
}

// A skip that meets no else or endif stops the scenario: Stop reports the end, and the skip
// reports it once more.
TEST(ScnFlags, SkipOffTheEndStopsTheScenario) {
  for (const char* tail : {"", "\nnoterminator", "\nbytes 01"}) {
    SCOPED_TRACE(tail);
    // Flag 1 is left clear here, so the condition is false and the skip begins.
    ScnFixture f(std::string("file \"t\"\n.if flag + 1\nevent 1\nevent 2") + tail + "\n");
    f.RecordAll();
    // Must follow RecordAll, which installs its own OnScriptEvent; in the other order the events
    // would go to the log and the emptiness check below would prove nothing.
    f.CollectEvents();
    f.player.StartScenario("t");
    f.log.clear();
    f.Frame();
    f.Frame();
    EXPECT_TRUE(f.events.empty());
    EXPECT_FALSE(f.player.Running);
    // The match is on the whole entry, so both reports must come with a null sender; one with a
    // sender is logged as "OnEnd with sender".
    EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "OnEnd"), 2);
  }
}

TEST(ScnFlags, FlagsAndRegisters) {
  ScnFixture f(R"(file "t"
  flag + 3
  flag + 3
  flag - 4
  flag '!' 5
  reg = 1 32767
  reg + 1 1
  reg = 2 -32768
  reg - 2 1
  reg = 6 10
  reg - 6 -3
  reg '*' 6 2
  flag + 1024
  flag + -1
  reg = 1024 7
  reg = -32768 7
  return
)");
  f.RecordAll();
  // Starts set, so that the 'flag - 4' record has something to clear.
  f.player.Flags[4] = 1;
  f.player.StartScenario("t");
  f.RunToEnd();
  EXPECT_EQ(f.player.Flags[3], 1);
  EXPECT_EQ(f.player.Flags[4], 0);
  EXPECT_EQ(f.player.Flags[5], 1);  // any sign but '-' sets
  // Registers are 16 bits wide and wrap: 32767 + 1 gives -32768, and below -32768 - 1 gives 32767.
  EXPECT_EQ(f.player.Registers[1], -32768);
  EXPECT_EQ(f.player.Registers[2], 32767);
  EXPECT_EQ(f.player.Registers[6], 13);  // an unknown operator changes nothing
  // Numbers outside the tables write nothing, not even next to the tables.
  int flags_set = 0, regs_set = 0;
  for (uint8_t b : f.player.Flags) flags_set += b != 0;
  for (int16_t r : f.player.Registers) regs_set += r != 0;
  // Flags 3 and 5, and registers 1, 2 and 6, are the only nonzero entries.
  EXPECT_EQ(flags_set, 2);
  EXPECT_EQ(regs_set, 3);
  EXPECT_EQ(f.player.ReadText[0], 0);
  EXPECT_EQ(f.player.CGSeen[0], 0);
  // Every record is reported, also when nothing changed.
  std::vector<std::string> changes;
  for (const std::string& e : f.log)
    if (e.rfind("OnFlagChange", 0) == 0 || e.rfind("OnRegisterChange", 0) == 0) changes.push_back(e);
  // The second 3 and the last 6, from the '*' record, are reports without a change; out-of-range
  // numbers are passed on as written.
  EXPECT_EQ(changes, (std::vector<std::string>{
                         "OnFlagChange 3", "OnFlagChange 3", "OnFlagChange 4", "OnFlagChange 5",
                         "OnRegisterChange 1", "OnRegisterChange 1", "OnRegisterChange 2", "OnRegisterChange 2",
                         "OnRegisterChange 6", "OnRegisterChange 6", "OnRegisterChange 6", "OnFlagChange 1024",
                         "OnFlagChange -1", "OnRegisterChange 1024", "OnRegisterChange -32768"}));
}

// With OnGetFlag set, tests read the host's byte; 'F' records still write the player's flags.
TEST(ScnFlags, HostSuppliedFlags) {
  ScnFixture f("file \"t\"\nflag + 7\n.if flag + 7\nevent 1\n.endif\n.if flag + 8\nevent 2\n.endif\nreturn\n");
  f.CollectEvents();
  uint8_t host[1024] = {};
  // The two tables disagree on purpose: the script sets the player's flag 7 while the host's stays
  // 0, and only the host has flag 8 set. Event 2 alone therefore shows that the tests read the
  // host.
  host[8] = 1;
  std::vector<int32_t> asked;
  f.player.OnGetFlag = [&](int32_t n) {
    asked.push_back(n);
    return &host[n];
  };
  f.player.StartScenario("t");
  f.RunToEnd();
  EXPECT_EQ(f.events, std::vector<int32_t>{2});
  // One request per test, in script order; the 'flag + 7' record itself asks for nothing.
  EXPECT_EQ(asked, (std::vector<int32_t>{7, 8}));
  EXPECT_EQ(f.player.Flags[7], 1);
}
