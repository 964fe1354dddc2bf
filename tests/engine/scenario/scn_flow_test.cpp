#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/scenario/scn_play.h"
#include "platform/testing/recording_log.h"
#include "tests/engine/scenario/scn_fixture.h"
#include "tests/support/temp_dir.h"

using scn_test::ScnFixture;

namespace {

// Three files: "main" calls into "big" (larger than the initial buffer), which jumps on to
// "end" before returning.
std::string three_files() {
  std::string big = "file \"big\"\nevent 20\ngoto \"@end:there\"\n";
  for (int i = 0; i < 700; ++i) big += "text \"" + std::string(200, 'x') + "\"\n";  // about 140 KB
  return "file \"main\"\nevent 1\ncall \"@big\"\nevent 2\nreturn\n" + big +
         "file \"end\"\nevent 30\nlabel \"there\"\nevent 31\nreturn\n";
}

}  // namespace

TEST(ScnFlow, CallsReturnIntoTheRereadCaller) {
  ScnFixture f(three_files());
  f.RecordAll();
  f.CollectEvents();
  f.player.StartScenario("main");
  ASSERT_TRUE(f.player.Running);
  EXPECT_GT(f.RunToEnd(), 0);
  EXPECT_EQ(f.events, (std::vector<int32_t>{1, 20, 31, 2}));
  EXPECT_GT(f.player.ScriptBufferSize, TScnPlay::kInitialScriptBuffer);  // the buffer grew
  EXPECT_EQ(f.player.CurrentFile, "main");
  EXPECT_TRUE(f.player.CallStack.empty());
  // Files are announced as jumps reach them; returns are not announced.
  std::vector<std::string> changes;
  for (const std::string& e : f.log)
    if (e.rfind("OnFileChange", 0) == 0) changes.push_back(e);
  EXPECT_EQ(changes, (std::vector<std::string>{"OnFileChange big", "OnFileChange end"}));
  // Loading and jumping marked the files seen; the return did not need to.
  for (const char* name : {"main", "big", "end"}) EXPECT_TRUE(f.player.IsScenarioSeen(name)) << name;
  EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "OnEnd"), 1);
}

TEST(ScnFlow, JumpTargets) {
  struct Case {
    const char* name;
    const char* jump;
    std::vector<int32_t> events;
    const char* file;
    size_t boxes;
  } cases[] = {
      {"a file", "goto \"@b\"", {10, 11, 12}, "b", 0},
      {"a file and a label", "goto \"@b:l\"", {12}, "b", 0},
      {"a file without that label: its first record", "goto \"@b:zz\"", {10, 11, 12}, "b", 0},
      {"a missing file: on after the jump", "goto \"@nofile\"", {1}, "a", 1},
      {"a missing file with a label", "goto \"@nofile:l\"", {1}, "a", 1},
      {"an empty target", "goto \"\"", {1}, "a", 1},
      {"a label of this file", "goto \"l\"", {2}, "a", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScnFixture f(std::string("file \"a\"\n") + c.jump +
                 "\nevent 1\nreturn\nlabel \"l\"\nevent 2\nreturn\nfile \"b\"\nevent 10\nevent 11\nlabel \"l\"\n"
                 "event 12\nreturn\n");
    f.CollectEvents();
    f.player.StartScenario("a");
    f.RunToEnd();
    EXPECT_EQ(f.events, c.events);
    // After a failed jump the current file is the one still in the buffer.
    EXPECT_EQ(f.player.CurrentFile, c.file);
    EXPECT_EQ(f.boxes.shown.size(), c.boxes);
  }
}

// A file whose read fails after the buffer has grown for a longer one: the buffer keeps its
// size but holds no file, so nothing of the longer one's bytes runs, and the scenario ends.
// The archive lies on disc, cut short while the jump announces the file it goes to.
TEST(ScnFlow, ReadThatFailsAfterTheBufferGrewRunsNothingStale) {
  // Labels of 200 bytes pad the files without stopping the run.
  std::string big = "file \"big\"\nevent 2\n";
  for (int i = 0; i < 700; ++i) big += "label \"" + std::string(200, 'x') + "\"\n";  // about 140 KB
  big += "goto \"@late\"\nevent 3\n";
  std::string late = "file \"late\"\nevent 4\n";
  for (int i = 0; i < 600; ++i) late += "label \"" + std::string(200, 'y') + "\"\n";
  ScnFixture f("file \"main\"\nevent 1\ngoto \"@big\"\n" + big + late);
  testing_support::TempDir dir;
  const std::string path = dir.File("scenario.scb");
  dir.Write("scenario.scb", f.archive);
  f.player.ScbArchive = std::make_unique<TArcLoad>();
  ASSERT_TRUE(f.player.ScbArchive->Open(path));
  TArcLoad probe;
  ASSERT_TRUE(probe.Open(path));
  ASSERT_TRUE(probe.OpenFile("late"));
  const uint64_t cut = probe.Offset + probe.Size / 2;
  f.CollectEvents();
  f.player.OnFileChange = [&](const char* file) {
    if (std::string(file) == "late") std::filesystem::resize_file(path, cut);
    return 0;
  };
  f.player.StartScenario("main");
  EXPECT_GT(f.RunToEnd(), 0);
  EXPECT_EQ(f.events, (std::vector<int32_t>{1, 2}));
  EXPECT_GT(f.player.ScriptBufferSize, TScnPlay::kInitialScriptBuffer);  // grown for "big"
  EXPECT_EQ(f.player.ScriptLength, 0);
  EXPECT_EQ(f.player.LoadedFile, "");
  EXPECT_FALSE(f.player.Running);
}

// A call that went nowhere leaves nothing on the stack: the next return ends the scenario
// instead of running the records after the call again.
TEST(ScnFlow, FailedCallsLeaveNoEntry) {
  for (const char* target : {"nolabel", "@nofile", ""}) {
    SCOPED_TRACE(target);
    ScnFixture f(std::string("file \"a\"\nevent 1\ncall \"") + target + "\"\nevent 2\nreturn\nevent 3\n");
    f.CollectEvents();
    f.player.StartScenario("a");
    f.RunToEnd();
    EXPECT_EQ(f.events, (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(f.player.CallStack.empty());
  }
}

// A scenario that calls itself is stopped at 256 pending calls: the next call is refused as
// one that goes nowhere (no entry, the run goes on after it), with one log line for the
// run of refusals, and the calls then return in order.
TEST(ScnFlow, CallsPastTheDepthLimitAreRefused) {
  ScnFixture f("file \"r\"\nlabel \"x\"\nevent 1\ncall \"x\"\nevent 2\nreturn\n");
  f.CollectEvents();
  platform::RecordingLog log;
  f.player.StartScenario("r");
  size_t deepest = 0;
  f.player.OnScriptEvent = [&](int32_t v) {
    f.events.push_back(v);
    deepest = std::max(deepest, f.player.CallStack.size());
  };
  f.Frame();
  ASSERT_EQ(f.player.CallStack.size(), TScnPlay::kMaxPendingCalls - 1);  // one call has returned
  EXPECT_GT(f.RunToEnd(), 0);  // a return ends its frame: one frame a call
  EXPECT_EQ(deepest, TScnPlay::kMaxPendingCalls);
  std::vector<int32_t> expected(257, 1);
  expected.insert(expected.end(), 257, 2);
  EXPECT_EQ(f.events, expected);
  EXPECT_TRUE(f.player.CallStack.empty());
  EXPECT_EQ(log.lines, std::vector<std::string>{"scenario: 256 calls pending; a call to x is refused"});
}

// Return positions come from call entries and, later, from save files: one outside the file
// it names fails like a missing file, dropping the entry and leaving the position alone.
TEST(ScnFlow, ReturnsAreBounded) {
  struct Case {
    const char* name;
    const char* file;
    int32_t pos;
    std::vector<int32_t> events;
    const char* current;
  } cases[] = {
      {"a good position", "b", 4, {2, 20}, "b"},
      {"a negative position", "b", -1, {2, 1}, "a"},
      {"a position past the file", "b", 100000, {2, 1}, "a"},
      {"the file's length itself", "b", 9, {2, 1}, "a"},
      {"a missing file", "nofile", 0, {2, 1}, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // "b" is 9 bytes: event 10 (4), event 20 (4), the terminator.
    ScnFixture f("file \"a\"\nevent 2\nreturn\nevent 1\nreturn\nfile \"b\"\nevent 10\nevent 20\n");
    f.CollectEvents();
    f.player.StartScenario("a");
    f.player.CallStack.push_back({c.file, 0, 0, c.pos});
    f.RunToEnd();
    EXPECT_EQ(f.events, c.events);
    EXPECT_TRUE(f.player.CallStack.empty());
    if (c.pos != 4) {
      EXPECT_EQ(f.player.CurrentFile, c.current);
    }
  }
}

// A call made by the host (an entry with no file) returns through the entry below it, then
// pauses the player and reports once.
TEST(ScnFlow, HostCallReturn) {
  ScnFixture f("file \"a\"\nevent 1\nreturn\nevent 2\nwait 100\n");
  f.CollectEvents();
  int reported = 0;
  f.player.OnCallReturn = [&](TScnPlay* sender) {
    EXPECT_EQ(sender, nullptr);
    ++reported;
  };
  f.player.StartScenario("a");
  f.player.CallStack.push_back({"a", 0, 0, 6});  // after the return record
  f.player.CallStack.push_back({"", 0, 0, 0});
  f.Frame();
  EXPECT_EQ(reported, 1);
  EXPECT_FALSE(f.player.OnCallReturn);
  EXPECT_TRUE(f.player.Paused);
  EXPECT_TRUE(f.player.CallStack.empty());
  f.player.SetPause(false);
  f.Frame();
  EXPECT_EQ(f.events, (std::vector<int32_t>{1, 2}));

  // A host entry alone ends the scenario.
  ScnFixture g("file \"a\"\nreturn\nevent 2\n");
  g.player.StartScenario("a");
  g.player.CallStack.push_back({"", 0, 0, 0});
  g.Frame();
  EXPECT_EQ(g.player.WaitState, TScnPlay::kWaitEnded);
}

TEST(ScnFlow, ANewGameKeepsFlagsAndRegisters) {
  ScnFixture f("file \"a\"\nflag + 5\nreg + 7 3\nreturn\n");
  f.player.StartScenario("a");
  f.RunToEnd();
  f.player.StartScenario("a");
  EXPECT_EQ(f.player.Flags[5], 1);
  f.RunToEnd();
  EXPECT_EQ(f.player.Registers[7], 6);
}

TEST(ScnFlow, SaveTitle) {
  ScnFixture f(scn_test::u8(u8"file \"a\"\ngoto \"@b\"\nfile \"b\"\ntitle \"章\"\ngoto \"@c\"\nfile \"c\"\nwait 100\n"));
  f.player.StartScenario("a");
  EXPECT_EQ(f.player.SaveTitle, "");  // starting does not name it
  f.Frame();
  EXPECT_EQ(f.player.SaveTitle, "章");  // '&' is not replaced by the next jump

  ScnFixture g("file \"a\"\ngoto \"@b\"\nfile \"b\"\ngoto \"@c\"\nfile \"c\"\nwait 100\n");
  g.player.StartScenario("a");
  g.Frame();
  EXPECT_EQ(g.player.SaveTitle, "b");  // the first file jumped into
}

TEST(ScnFlow, ResetOrderAndState) {
  ScnFixture f("file \"a\"\nmsg 1\ntext \"x\"\nwait 100\n");
  f.player.StartScenario("a");
  f.Frame();
  f.player.CallStack.push_back({"a", 0, 0, 0});
  f.player.AutoMode = true;
  f.player.HostValue = 4;
  f.player.OnButtonClick = [](tagSBUTTON*) { return 0; };
  ASSERT_EQ(f.player.State.WindowCount(), 1);
  f.RecordAll();
  f.player.Reset();
  EXPECT_EQ(f.log, (std::vector<std::string>{"OnMenuShow false", "OnWindowShow false"}));
  EXPECT_TRUE(f.player.Paused);
  EXPECT_FALSE(f.player.AutoMode);
  EXPECT_TRUE(f.player.HostFlag);
  EXPECT_EQ(f.player.TextColour, 15);
  EXPECT_EQ(f.player.HostValue, 0);
  EXPECT_EQ(f.player.HistoryCount, 0);
  EXPECT_TRUE(f.player.CallStack.empty());
  EXPECT_FALSE(f.player.OnButtonClick);
  EXPECT_FALSE(f.player.CurrentWindow);
  for (size_t i = 0; i < ScnStateBlock::kSize; ++i) ASSERT_EQ(f.player.State.data()[i], 0) << i;

  // A start that fails leaves the player reset, paused and not running.
  f.player.Running = false;
  f.player.StartScenario("missing");
  EXPECT_TRUE(f.player.Paused);
  EXPECT_FALSE(f.player.Running);
}

// The scenario-seen table has 512 entries: a file further down its folder is never marked
// and never seen.
TEST(ScnFlow, SeenMarksStayInsideTheTable) {
  std::string src;
  for (int i = 0; i < 513; ++i) src += "file \"f" + std::to_string(i) + "\"\nreturn\n";
  src += "file \"start\"\ngoto \"@f511\"\n";
  ScnFixture f(src + "file \"x\"\n");
  f.player.StartScenario("start");  // index 513
  EXPECT_EQ(f.player.ScenarioIndex("start"), 513);
  f.Frame();
  EXPECT_TRUE(f.player.IsScenarioSeen("f511"));
  f.player.StartScenario("f512");
  EXPECT_FALSE(f.player.IsScenarioSeen("f512"));
  EXPECT_FALSE(f.player.IsScenarioSeen("start"));
  EXPECT_FALSE(f.player.IsScenarioSeen("F511"));  // names compare exactly
  EXPECT_FALSE(f.player.IsScenarioSeen("nothere"));
  int marked = 0;
  for (uint8_t b : f.player.ScenarioSeen) marked += b != 0;
  EXPECT_EQ(marked, 1);
}

TEST(ScnFlow, SeenMarkers) {
  EXPECT_EQ(TScnPlay::SeenMarker(3, "EV\\AB"), 0x7D);
  EXPECT_EQ(TScnPlay::SeenMarker(0, ""), 0);
  EXPECT_EQ(TScnPlay::SeenMarker(256, ""), 1);        // low byte 0: the next byte folds in
  EXPECT_EQ(TScnPlay::SeenMarker(0, "\xFF\x01"), 0);  // signed bytes: -1 + 1
}

// A scenario of several files, assembled by the tool, runs from its start to its end on the
// fake clock: timed waits, a click wait, a page wait, calls, conditionals and a timer.
TEST(ScnFlow, ScenarioRunsToItsEnd) {
  ScnFixture f(scn_test::u8(u8R"(
file "R_zizid"
  title "はじまり"
  event 1
  msg 1
  text "一行目/p"
  page
  call "@sub:count"
  .if reg 3 = 2
    event 2
  .else
    event 99
  .endif
  .ifnot seen "never"
    event 3
  .endif
  .timerbase
  .timerwait 200
  event 4
  goto "@last"
file "sub"
  event 90
  label "count"
  reg + 3 1
  wait 5
  reg + 3 1
  return
file "last"
  wait 0
  event 5
  return
)"));
  f.RecordAll();
  f.CollectEvents();
  f.player.StartScenario("R_zizid");
  std::vector<int> at;  // the frame of each event
  int frames = 0;
  for (; frames < 200; ++frames) {
    size_t before = f.events.size();
    // The player waits for the reader at the page and at the click wait.
    if (f.player.WaitState == TScnPlay::kWaitPage || f.player.WaitState == TScnPlay::kWaitAdvance)
      f.player.Advance();
    f.Frame();
    for (size_t i = before; i < f.events.size(); ++i) at.push_back(frames + 1);
    if (f.player.Paused && f.player.WaitState == TScnPlay::kWaitEnded) break;
  }
  EXPECT_EQ(f.events, (std::vector<int32_t>{1, 2, 3, 4, 5}));
  // 1: the first line; 2-5: typing at speed 3; 6: the page; 7: the call runs up to its
  // wait; 8-12: the wait; 13: back in the caller; 14: the tests and the timer; 15-21: 200
  // ms; 22: on to the last file and its click wait; 23: the end; 24: the player pauses.
  EXPECT_EQ(at, (std::vector<int>{1, 14, 14, 22, 23}));
  EXPECT_EQ(frames + 1, 24);
  EXPECT_EQ(f.player.SaveTitle, "はじまり");
  EXPECT_EQ(std::count(f.log.begin(), f.log.end(), "OnEnd"), 1);
}
