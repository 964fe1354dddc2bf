#include <gtest/gtest.h>

#include <string>

#include "engine/scenario/scn_play.h"
#include "tests/engine/scenario/scn_fixture.h"
#include "tools/formats/arc_writer.h"

using scn_test::ScnFixture;

namespace {

enum class Answer { Continue, End, Rerun };

const char* name(Answer a) { return a == Answer::Continue ? "continue" : a == Answer::End ? "end" : "re-run"; }

// Runs one Execute over a file "t" whose last record is the one under test and that ends with
// the terminating zero: a record that continues runs into the end of the script.
struct Outcome {
  Answer answer;
  int32_t wait_state;
  std::string history;
};

Outcome run_last_record(const std::string& records, bool fast_forward) {
  ScnFixture f("file \"t\"\n" + records + "\n");
  f.Load("t");
  EXPECT_TRUE(f.player.Running);
  f.player.FastForward = fast_forward;
  bool rerun = f.player.Execute();
  Answer a = rerun ? Answer::Rerun : f.player.Running ? Answer::End : Answer::Continue;
  if (a == Answer::Continue) {
    EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitEnded);
  }
  return {a, a == Answer::Continue ? -1 : f.player.WaitState, f.LastHistory()};
}

}  // namespace

// Every opcode, with and without fast-forward: what the dispatcher answers, the wait state it
// leaves (for end and re-run) and the newest history entry.
TEST(ScnDispatch, OpcodeTable) {
  const Answer C = Answer::Continue, E = Answer::End, R = Answer::Rerun;
  struct Case {
    const char* records;
    Answer answer;
    int32_t state;
    const char* history;
    Answer ff_answer;
    int32_t ff_state;
    const char* ff_history;
  } cases[] = {
      {"nop", C, -1, "(none)", C, -1, "(none)"},
      {"event 7", C, -1, "(none)", C, -1, "(none)"},
      {"msg 1", C, -1, "(none)", C, -1, "(none)"},
      {"text \"AB/c\"", E, 2, "AB/c", C, -1, "(none)"},
      {"msg 1\npage", R, 12, "/", C, -1, "/"},
      {"page", R, 1, "/", C, -1, "/"},  // without a window: no wait
      {"goto \"x\"\nlabel \"x\"", C, -1, "(none)", C, -1, "(none)"},
      {"voice 1 100 200", R, 1, "(none)", E, 1, "(none)"},
      {"buttons clear", C, -1, "(none)", C, -1, "(none)"},
      {"speaker \"a\" \"b\"", C, -1, "(none)", E, 1, "(none)"},
      {"msg 1\nspeaker \"a\" \"b\"", C, -1, "%【a】", E, 1, "(none)"},
      {"title \"T\"", C, -1, "(none)", C, -1, "(none)"},
      {"effect 3", E, 17, "(none)", C, -1, "(none)"},  // fast-forward drops it
      {".else", C, -1, "(none)", C, -1, "(none)"},
      {".endif", R, 1, "(none)", R, 1, "(none)"},
      {".39 00 00", R, 1, "(none)", R, 1, "(none)"},
      {".timerbase", R, 1, "(none)", R, 1, "(none)"},
      {".transoff", C, -1, "(none)", C, -1, "(none)"},
      {".uncheck \"\"", R, 1, "(none)", R, 1, "(none)"},
      {".uncheck \"x\"", C, -1, "(none)", C, -1, "(none)"},
      {".200", R, 1, "(none)", R, 1, "(none)"},
      {"raw 2E", R, 1, "(none)", R, 1, "(none)"},  // no room for a sub-command: as an unknown one
      {"label \"x\"", C, -1, "(none)", C, -1, "(none)"},
      {"host \"cmd\"", C, -1, "(none)", C, -1, "(none)"},  // no OnCommand: -1, the run goes on
      {"choice \"a\" \"b\"", C, -1, "(none)", C, -1, "(none)"},
      {"return", E, 99, "(none)", E, 99, "(none)"},
      {"returnff", E, 99, "(none)", E, 99, "(none)"},
      {"regbutton 3 \"s.p\" \"t\" \"l\"", C, -1, "(none)", C, -1, "(none)"},
      {"wait 30", E, 6, "(none)", E, 1, "(none)"},
      {"wait 0", E, 0, "(none)", E, 1, "(none)"},
      {"flag + 1", C, -1, "(none)", C, -1, "(none)"},
      {"layer 0 0 0 \"EV\\\\a\"", C, -1, "(none)", C, -1, "(none)"},
      {"window \"\"", C, -1, "(none)", C, -1, "(none)"},
      {"music play 3", E, 1, "(none)", E, 1, "(none)"},
      {"parts pattern \"a.b\"", C, -1, "(none)", C, -1, "(none)"},
      {"raw 50 4F", C, -1, "(none)", C, -1, "(none)"},  // a 'P' of length 3
      {"reg + 1 1", C, -1, "(none)", C, -1, "(none)"},
      {"sound 50 1 \"x\"", E, 1, "(none)", E, 1, "(none)"},
      {"show 0", E, 1, "(none)", E, 1, "(none)"},
      {"raw 7F 01 02", C, -1, "(none)", C, -1, "(none)"},  // unknown opcodes are skipped
  };
  for (const Case& c : cases) {
    for (bool ff : {false, true}) {
      SCOPED_TRACE(std::string(c.records) + (ff ? " under fast-forward" : ""));
      Outcome o = run_last_record(c.records, ff);
      EXPECT_STREQ(name(o.answer), name(ff ? c.ff_answer : c.answer));
      EXPECT_EQ(o.wait_state, ff ? c.ff_state : c.state);
      EXPECT_EQ(o.history, ff ? c.ff_history : c.history);
    }
  }
}

TEST(ScnDispatch, RecordOperandsReachTheirFields) {
  ScnFixture f(scn_test::u8(u8R"(file "t"
  event -5
  title "場面"
  wait -30
)"));
  std::vector<int32_t> events;
  f.player.OnScriptEvent = [&](int32_t v) { events.push_back(v); };
  f.Load("t");
  EXPECT_FALSE(f.player.Execute());
  EXPECT_EQ(events, std::vector<int32_t>{-5});
  EXPECT_EQ(f.player.SaveTitle, "場面");
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitCountdown);
  EXPECT_EQ(f.player.WaitCounter, -30);
}

// A host command re-runs only when a set hook answered 0; no hook, or any other answer,
// lets the run go on.
TEST(ScnDispatch, HostCommandAnswers) {
  struct Case {
    bool hook;
    int32_t answer;
    bool rerun;
  } cases[] = {{false, 0, false}, {true, 0, true}, {true, 1, false}, {true, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hook ? "hook answering " + std::to_string(c.answer) : "no hook"));
    ScnFixture f("file \"t\"\nhost \"SetDate\"\nwait 5\n");
    std::string seen;
    if (c.hook)
      f.player.OnCommand = [&](const char* text) {
        seen = text;
        return c.answer;
      };
    f.Load("t");
    EXPECT_EQ(f.player.Execute(), c.rerun);
    EXPECT_EQ(seen, c.hook ? "SetDate" : "");
    // A run that went on reached the wait.
    EXPECT_EQ(f.player.WaitState, c.rerun ? TScnPlay::kWaitRun : TScnPlay::kWaitCountdown);
  }
}

TEST(ScnDispatch, EmptyScriptEndsAtOnce) {
  ScnFixture f("file \"t\"\n");
  f.RecordAll();
  f.Load("t");
  EXPECT_FALSE(f.player.Execute());
  EXPECT_FALSE(f.player.Running);
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitEnded);
  EXPECT_EQ(f.log, std::vector<std::string>{"OnEnd"});
}

// Skipping goes off before Running is cleared, so it really goes off.
TEST(ScnDispatch, EndOfScriptSwitchesSkippingOff) {
  ScnFixture f("file \"t\"\nnop\n");
  f.Load("t");
  f.player.SetSkip(true);
  ASSERT_TRUE(f.player.ManualSkip);
  bool running_at_end = true, skip_at_end = true;
  f.player.OnEnd = [&](TScnPlay* sender) {
    EXPECT_EQ(sender, nullptr);
    running_at_end = f.player.Running;
    skip_at_end = f.player.ManualSkip;
  };
  f.player.Execute();
  EXPECT_FALSE(running_at_end);
  EXPECT_FALSE(skip_at_end);
  EXPECT_FALSE(f.player.ManualSkip);
}

TEST(ScnDispatch, StopTwiceFiresItsHooksTwice) {
  ScnFixture f("file \"t\"\nwait 5\n");
  f.RecordAll();
  f.Load("t");
  f.player.Execute();
  f.player.HostValue = 7;
  bool running_in_on_end = false;
  auto on_end = f.player.OnEnd;
  f.player.OnEnd = [&](TScnPlay* s) {
    running_in_on_end = f.player.Running;
    on_end(s);
  };
  f.player.Stop();
  EXPECT_TRUE(running_in_on_end);
  f.player.Stop();
  const std::vector<std::string> once = {"SN_StopWSM()",   "SN_StopWavAll()", "SN_GetVoiceEnabled()",
                                         "SN_StopVoice()", "OnEnd",           "OnHostValueChange 0"};
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(f.log, twice);
  EXPECT_FALSE(f.player.Running);
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitEnded);
  EXPECT_EQ(f.player.HostValue, 0);
}

// The shell's end handler clears OnEnd inside OnEnd and then stops the player. A handler
// that clears its own hook goes on running: each one here reads what it captured after the
// clear, and the capture is too large for std::function's inline store, so a handler run
// from the stored function would read freed memory.
TEST(ScnDispatch, HandlersMayClearTheirOwnHooks) {
  std::string payload(64, 'h');  // not const: read again after the clear
  struct Case {
    const char* hook;
    const char* source;
  } cases[] = {
      {"OnEnd", "wait 5\n"},
      {"OnWait", ".choicewait\n"},
      {"OnFileChange", "goto \"@u\"\nfile \"u\"\nwait 5\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hook);
    ScnFixture f(std::string("file \"t\"\n") + c.source);
    f.Load("t");
    std::vector<std::string> seen;
    TScnPlay& p = f.player;
    const std::string hook = c.hook;
    if (hook == "OnEnd") {
      p.OnEnd = [&p, &seen, payload](TScnPlay*) {
        p.OnEnd = nullptr;
        p.Stop();  // fires the cleared hook: nothing
        seen.push_back(payload);
      };
      p.Execute();
      p.Stop();
    } else if (hook == "OnWait") {
      p.OnWait = [&p, &seen, payload](TScnPlay*) {
        p.OnWait = nullptr;
        seen.push_back(payload);
      };
      p.Execute();
    } else {
      p.OnFileChange = [&p, &seen, payload](const char*) {
        p.OnFileChange = [](const char*) { return 1; };  // replaced, not only cleared
        seen.push_back(payload);
        return 0;
      };
      p.Execute();
    }
    EXPECT_EQ(seen, std::vector<std::string>{payload});
  }
}

TEST(ScnDispatch, MessageIdsSetReadTextBelow65536Only) {
  struct Case {
    uint32_t id;
    bool tracked;
  } cases[] = {{0, true}, {5, true}, {65535, true}, {65536, false}, {70000, false}, {0xFFFFFFFF, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ScnFixture f("file \"t\"\nmsg " + std::to_string(c.id) + "\nwait 1\nmsg " + std::to_string(c.id) + "\nwait 1\n");
    f.Load("t");
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass == 0 ? "first time" : "second time");
      // A tracked id writes AlreadyRead: unread the first time, read the second, so it starts
      // each pass at the other value. An untracked id is never read, also after a read one.
      const bool prior = c.tracked ? pass == 0 : pass == 1;
      f.player.AlreadyRead = prior;
      f.player.WaitState = TScnPlay::kWaitRun;
      f.player.Execute();
      if (c.tracked) {
        EXPECT_EQ(f.player.AlreadyRead, pass == 1);
        EXPECT_TRUE(f.player.ReadText[c.id / 8] & (1 << (c.id % 8)));
      } else {
        EXPECT_FALSE(f.player.AlreadyRead);
      }
      EXPECT_EQ(f.player.TextColour, 15);
    }
    if (!c.tracked) {
      for (uint8_t b : f.player.ReadText) ASSERT_EQ(b, 0);
    }
  }
}

// With read-skip limited to read text, an unread message stops a manual skip; so does an id
// beyond the table, which is never read.
TEST(ScnDispatch, UnreadMessageStopsLimitedReadSkip) {
  for (uint32_t id : {9u, 70000u}) {
    SCOPED_TRACE(id);
    const std::string msg = "msg " + std::to_string(id) + "\nwait 1\n";
    ScnFixture f("file \"t\"\n" + msg + msg);
    f.Load("t");
    f.player.SkipRead = true;
    f.player.SkipReadLimit = true;
    f.player.AlreadyRead = true;
    f.player.SetSkip(true);
    ASSERT_TRUE(f.player.ManualSkip);
    f.player.Execute();
    EXPECT_FALSE(f.player.ManualSkip);
    f.player.AlreadyRead = true;
    f.player.SetSkip(true);
    f.player.WaitState = TScnPlay::kWaitRun;
    f.player.Execute();
    EXPECT_EQ(f.player.ManualSkip, id < 65536);  // read now: skipping goes on
  }
}

TEST(ScnDispatch, MessageBeginOpensTheFirstSlotAndStartsAPage) {
  ScnFixture f("file \"t\"\nmsg 1\ntext \"a\"\nmsg 2\nwait 1\n");
  f.Load("t");
  f.player.Execute();
  ASSERT_TRUE(f.player.CurrentWindow);
  EXPECT_EQ(f.player.State.WindowCount(), 1);
  EXPECT_EQ(f.player.State.WindowNumber(f.player.CurrentWindow), 0);
  EXPECT_EQ(f.player.CurrentWindow.LineCount(), 1);
  EXPECT_EQ(f.player.CurrentWindow.TextEnd(), 4);
  f.player.WaitState = TScnPlay::kWaitRun;
  f.player.Execute();
  EXPECT_EQ(f.player.State.WindowCount(), 1);  // the open slot is taken again
  EXPECT_EQ(f.player.CurrentWindow.LineCount(), 0);

  // A frameless page keeps its lines across messages.
  ScnFixture g("file \"t\"\nmsg 1\ntext \"a\"\nmsg 2\nwait 1\n");
  g.Load("t");
  g.player.Frameless = true;
  g.player.Execute();
  g.player.WaitState = TScnPlay::kWaitRun;
  g.player.Execute();
  EXPECT_EQ(g.player.CurrentWindow.LineCount(), 1);
}

// The page keeps only the lines that fit its text: LineCount counts what was stored, and
// every line still enters the history and is typed.
TEST(ScnDispatch, PageTextKeepsOnlyWhatFits) {
  std::string line(197, 'x');  // records of 200 bytes
  std::string src = "file \"t\"\nmsg 1\n";
  for (int i = 0; i < 12; ++i) src += "text \"" + line + "\"\n";
  ScnFixture f(src);
  f.Load("t");
  int lines = 0;
  while (f.player.Running) {
    f.player.WaitState = TScnPlay::kWaitRun;
    f.player.Execute();
    if (f.player.WaitState == TScnPlay::kWaitTyping) ++lines;
  }
  EXPECT_EQ(lines, 12);
  EXPECT_EQ(f.player.HistoryCount, 12);
  WindowSlot slot = f.player.State.Window(0);
  EXPECT_EQ(slot.LineCount(), 10);
  EXPECT_EQ(slot.TextEnd(), 2000);
  // The stored records walk cleanly: LineCount records inside TextEnd.
  int32_t pos = 0;
  for (int i = 0; i < slot.LineCount(); ++i) pos += slot.Text()[pos];
  EXPECT_EQ(pos, slot.TextEnd());
}

TEST(ScnDispatch, EndOfPageMarksTheSlotAndWaits) {
  ScnFixture f("file \"t\"\nmsg 1\npage\n");
  f.RecordAll();
  f.Load("t");
  EXPECT_TRUE(f.player.Execute());
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitPage);
  EXPECT_TRUE(f.player.CurrentWindow.Flags() & WindowSlot::kPageMark);
  EXPECT_EQ(f.log, std::vector<std::string>{"OnWait"});

  // With the no-page-wait mark the page goes on, and the mark is used up.
  ScnFixture g("file \"t\"\nmsg 1\npage\n");
  g.RecordAll();
  g.Load("t");
  g.player.State.SetWindowCount(1);
  g.player.CurrentWindow = g.player.State.Window(0);
  g.player.CurrentWindow.SetNoPageWait(1);
  EXPECT_TRUE(g.player.Execute());
  EXPECT_EQ(g.player.WaitState, TScnPlay::kWaitRun);
  EXPECT_EQ(g.player.CurrentWindow.NoPageWait(), 0);
  EXPECT_TRUE(g.log.empty());
}

// In a frameless layout an end of page is ignored before anything else: no separator, no
// wait, even under fast-forward.
TEST(ScnDispatch, FramelessEndOfPageIsIgnored) {
  for (bool ff : {false, true}) {
    SCOPED_TRACE(ff);
    ScnFixture f("file \"t\"\nmsg 1\npage\nwait 1\n");
    f.Load("t");
    f.player.Frameless = true;
    f.player.FastForward = ff;
    EXPECT_FALSE(f.player.Execute());
    EXPECT_EQ(f.player.HistoryCount, 0);
    EXPECT_EQ(f.player.WaitState, ff ? TScnPlay::kWaitRun : TScnPlay::kWaitCountdown);
  }
}

TEST(ScnDispatch, LabelsAndJumps) {
  struct Case {
    const char* name;
    std::string records;
    std::vector<int32_t> events;  // the events that ran
  } cases[] = {
      {"the first of two equal labels wins", "goto \"a\"\nlabel \"a\"\nevent 1\nlabel \"a\"\nevent 2\n", {1, 2}},
      {"a missing label goes on after the jump", "goto \"zz\"\nevent 1\n", {1}},
      {"labels compare exactly", "goto \"A\"\nevent 1\nlabel \"a\"\nevent 2\nlabel \"A\"\nevent 3\n", {3}},
      {"a label as the last record ends the script", "goto \"end\"\nevent 1\nlabel \"end\"\n", {}},
      {"long records are stepped over", "goto \"x\"\ntext \"" + std::string(195, 'y') + "\"\nlabel \"x\"\nevent 4\n",
       {4}},
      {"backwards", "goto \"b\"\nlabel \"a\"\nevent 5\nreturn\nlabel \"b\"\nevent 6\ngoto \"a\"\n", {6, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScnFixture f("file \"t\"\n" + c.records);
    std::vector<int32_t> events;
    f.player.OnScriptEvent = [&](int32_t v) { events.push_back(v); };
    f.Load("t");
    f.player.Execute();
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitEnded);
  }
}

// Scripts are outside input: whatever their bytes, the walk stops at the end of the loaded
// file, and a length byte of 1 or a record that runs past the end is the end of the script.
TEST(ScnDispatch, MalformedScriptsEndCleanly) {
  struct Case {
    const char* name;
    const char* file;
    std::vector<int32_t> events;
  } cases[] = {
      {"no terminator", "noterminator\nevent 1\nevent 2\n", {1, 2}},
      {"a length past the end", "noterminator\nevent 1\nbytes 09 09 41 42\n", {1}},
      {"a length of 1", "event 1\nbytes 01 09 41 00\nevent 2\n", {1}},
      {"a lone length byte", "noterminator\nevent 1\nbytes 05\n", {1}},
      {"an empty file", "noterminator\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScnFixture f(std::string("file \"t\"\n") + c.file);
    f.RecordAll();
    std::vector<int32_t> events;
    f.player.OnScriptEvent = [&](int32_t v) { events.push_back(v); };
    f.Load("t");
    ASSERT_TRUE(f.player.Running);
    EXPECT_FALSE(f.player.Execute());
    EXPECT_EQ(events, c.events);
    EXPECT_FALSE(f.player.Running);
    EXPECT_EQ(f.log, std::vector<std::string>{"OnEnd"});
    EXPECT_EQ(f.player.PeekOpcode(), 0);
    EXPECT_EQ(f.player.PeekWindowLayout(), -1);
  }
}

// The buffer keeps bytes of an earlier, longer file: neither the dispatcher nor the label
// scan may run into them.
TEST(ScnDispatch, StaleBytesOfALongerFileAreNeverRun) {
  std::string long_file = "file \"long\"\n";
  for (int i = 0; i < 40; ++i) long_file += "event 9\n";
  long_file += "label \"hidden\"\nevent 99\n";
  ScnFixture f(long_file + "file \"short\"\nnoterminator\ngoto \"hidden\"\nevent 1\n");
  std::vector<int32_t> events;
  f.player.OnScriptEvent = [&](int32_t v) { events.push_back(v); };
  f.Load("long");
  f.Load("short");
  ASSERT_EQ(f.player.ScriptBufferSize, TScnPlay::kInitialScriptBuffer);
  f.player.Execute();
  EXPECT_EQ(events, std::vector<int32_t>{1});
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitEnded);
}

TEST(ScnDispatch, ARunThatNeverWaitsIsCapped) {
  ScnFixture f("file \"t\"\nlabel \"a\"\ngoto \"a\"\n");
  f.Load("t");
  EXPECT_FALSE(f.player.Execute());
  EXPECT_TRUE(f.player.Running);
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitRun);
  int8_t next = f.player.PeekOpcode();  // the record that was not run yet
  EXPECT_TRUE(next == ':' || next == '!');
  EXPECT_TRUE(f.boxes.shown.empty());
}

TEST(ScnDispatch, PeekLooksAheadWithoutMoving) {
  ScnFixture f("file \"t\"\nmsg 1\nwait 1\nflag + 1\nevent 2\ntext \"a\"\n");
  f.Load("t");
  f.player.Execute();  // opens the slot and stops at the wait
  f.player.CurrentWindow.SetLayoutIndex(3);
  int32_t pos = f.player.ScriptPos;
  EXPECT_EQ(f.player.PeekOpcode(), 'F');
  EXPECT_EQ(f.player.PeekWindowLayout(), 3);  // a text line comes first: the slot's layout
  EXPECT_EQ(f.player.ScriptPos, pos);
}

TEST(ScnDispatch, PauseReleaseDropsAPendingClickOnlyWhenItChanges) {
  TScnPlay p;
  p.ClickPending = true;
  p.SetPause(false);  // not paused: nothing changes
  EXPECT_TRUE(p.ClickPending);
  p.SetPause(true);
  EXPECT_TRUE(p.ClickPending);
  p.SetPause(false);
  EXPECT_FALSE(p.ClickPending);
  EXPECT_FALSE(p.Paused);
}

TEST(ScnDispatch, VariableTablesAreReadOnce) {
  ScnFixture f("file \"t\"\nflgtbl 01 02 03\nregtbl 04 05\n");
  f.player.LoadVariableTables();
  EXPECT_EQ(f.player.FlagTable, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(f.player.RegisterTable, (std::vector<uint8_t>{4, 5}));
  f.player.FlagTable[0] = 9;
  f.player.LoadVariableTables();
  EXPECT_EQ(f.player.FlagTable[0], 9);

  // Without the entries the buffers stay empty and the reader reports the missing files.
  tools::ArcWriter w;
  w.Add("", "t", std::vector<uint8_t>{0});
  std::vector<uint8_t> bare = w.Build();
  ScnFixture g("file \"t\"\n");
  g.player.ScbArchive->OpenMemory(bare.data(), bare.size());
  g.player.LoadVariableTables();
  EXPECT_TRUE(g.player.FlagTable.empty());
  EXPECT_TRUE(g.player.RegisterTable.empty());
  EXPECT_EQ(g.boxes.shown.size(), 2u);
}
