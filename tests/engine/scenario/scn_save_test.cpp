// Saving and loading a running scenario: the block a save builds, what a load restores and
// in which order it tells the host, and the files a load refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/presentation/compositor/dib_box.h"
#include "engine/presentation/menu/menu_man.h"
#include "engine/presentation/sprite/soanm.h"
#include "engine/scenario/scn_save_block.h"
#include "platform/cp932.h"
#include "platform/file.h"
#include "platform/le.h"
#include "platform/testing/recording_log.h"
#include "tests/engine/scenario/scn_save_fixture.h"
#include "tests/support/kill_loop.h"
#include "tests/support/scenario_seeds.h"

using scn_test::kThumb;
using scn_test::SaveFixture;
using scn_test::u8;

namespace {

// Two nested calls, pictures, parts of the three kinds, music, flags and registers, a
// voiced speaker and a page of two lines waiting for a click after the second.
const std::string kFramed = u8(u8R"(file "main"
title "第一話"
layer 0 0 0 "BG\\A"
layer 1 10 20 "CG\\POS"
show 0
music play 5
flag + 7
reg = 3 42
.menu "menu.mbf"
parts pattern "SPR.row"
parts unit draw "ITEMS.star"
parts anim start "walker.walk"
buttonorigin 0 10 0 30
button 0 0 "北へ" "north" layout "サブ"
button 200 300 "走る" "run" anim "SPR"
button 400 300 "型" "pat" pattern "SPR"
button 500 300 "組" "set" imageset "data\\set.mbf"
call "@sub"
event 9
wait 0
file "sub"
call "@deep"
return
file "deep"
window "イベント"
msg 1
voice 1 100 200
speaker "花子" "hanako"
text "あいう/c"
text "えお/c"
wait 0
return
)");

// The same on a novel page, whose speaker is a stored line of the page.
const std::string kNovel = u8(u8R"(file "main"
title "第二話"
layer 0 0 0 "BG\\A"
show 0
music play 3
.menu "menu.mbf"
parts pattern "SPR.row"
parts anim start "walker.walk"
button 200 300 "走る" "run" anim "SPR"
call "@sub"
wait 0
file "sub"
call "@deep"
return
file "deep"
window "ノベル"
msg 1
voice 1 100 200
speaker "太郎" ""
text "かき/c"
text "くけこ/c"
wait 0
return
)");

// Brings a fixture to its rich state: the scenario's second click wait, with the pointer
// on the script menu's item "B".
void Reach(SaveFixture& f) {
  f.Start("main");
  f.RunToWait();
  f.Click();
  ASSERT_EQ(f.player.WaitState, TScnPlay::kWaitClick);
  f.player.MouseMove(0, 110, 205);
  f.Frame();
  ASSERT_TRUE(f.player.ScriptMenu);
}

std::string field(const std::vector<uint8_t>& b, size_t off, size_t n) {
  return std::string(reinterpret_cast<const char*>(b.data() + off), strnlen(reinterpret_cast<const char*>(b.data() + off), n));
}

// Everything but the archive's date and the thumbnail.
std::vector<uint8_t> without_date_and_thumbnail(std::vector<uint8_t> b) {
  std::memset(b.data() + ScnSaveBlock::kFileDate, 0, 4);
  std::memset(b.data() + ScnSaveBlock::kThumbnail, 0, kThumb);
  return b;
}

}  // namespace

// The block's fields at their offsets, with the thumbnail size of this player.
TEST(ScnSave, BlockFieldsAtTheirOffsets) {
  SaveFixture f(kFramed);
  Reach(f);
  const std::vector<uint8_t> b = f.Build();
  constexpr size_t T = 57600;
  // Three file records (two pending calls): 264 bytes more than outside any call.
  ASSERT_EQ(b.size(), 115248u + 264u);
  EXPECT_EQ(field(b, 0, 4), "KEST");
  EXPECT_EQ(platform::rd_i32(b.data() + 4), f.player.ScbArchive->FileDate);
  EXPECT_EQ(field(b, 8, 64), "第一話");
  EXPECT_EQ(std::memcmp(b.data() + 328, f.box.ColorTable, 64), 0);
  EXPECT_EQ(platform::rd_i16(b.data() + 392 + T + 2 * 3), 42);
  EXPECT_EQ(platform::rd_i16(b.data() + 392 + T + 2 * 1023), 5);  // the music track
  EXPECT_EQ(b[2440 + T + 7], 1);
  EXPECT_EQ(platform::rd_i32(b.data() + 3464 + T), f.player.HistoryWrite);
  EXPECT_EQ(platform::rd_i32(b.data() + 3468 + T), 3);  // the speaker and two lines
  EXPECT_EQ(field(b, 3472 + T + 64, 64), "あいう/c");
  EXPECT_EQ(std::memcmp(b.data() + 3472 + T, f.player.HistoryBuffer.data(), 16384), 0);

  const size_t state = 19856 + T;
  EXPECT_EQ(platform::rd_i32(b.data() + state + 4), TScnPlay::kWaitClick);
  EXPECT_EQ(platform::rd_i32(b.data() + state + 12), 1);  // one window
  EXPECT_EQ(platform::rd_i32(b.data() + state + 16), 3);  // three parts
  EXPECT_EQ(platform::rd_i32(b.data() + state + 24), 4);  // four buttons
  EXPECT_EQ(platform::rd_i32(b.data() + state + 28), 3);
  EXPECT_EQ(std::memcmp(b.data() + state + 36, f.player.State.data() + 36, 37452 - 36), 0);
  EXPECT_EQ(field(b, state + 36 + 86, 80), "CG\\POS");

  EXPECT_EQ(field(b, 57308 + T, 128), "deep");
  EXPECT_EQ(platform::rd_i32(b.data() + 57308 + T + 128), f.player.ScriptPos);
  EXPECT_EQ(field(b, 57440 + T, 128), "main");
  EXPECT_EQ(platform::rd_i32(b.data() + 57440 + T + 128), f.player.CallStack[0].ReturnPos);
  EXPECT_EQ(field(b, 57440 + T + 132, 128), "sub");
  EXPECT_EQ(platform::rd_i32(b.data() + 57440 + T + 132 + 128), f.player.CallStack[1].ReturnPos);
  const size_t menu = 57440 + T + 264;
  EXPECT_EQ(field(b, menu, 64), "menu.mbf");
  EXPECT_EQ(b[menu + 64], 1);
  EXPECT_EQ(platform::rd_i32(b.data() + menu + 68), 110);
  EXPECT_EQ(platform::rd_i32(b.data() + menu + 72), 205);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + menu + 76, b.end()), std::vector<uint8_t>(132, 0));

  // Outside any call the block is 264 bytes shorter.
  f.player.CallStack.clear();
  EXPECT_EQ(f.Build().size(), 115248u);
}

// A save of a loaded game is the same block: everything the state block names is rebuilt
// without changing a byte of it.
TEST(ScnSave, SaveLoadSaveIsTheSameBlock) {
  for (const std::string* source : {&kFramed, &kNovel}) {
    SCOPED_TRACE(source == &kFramed ? "framed window" : "novel page");
    std::vector<uint8_t> first;
    std::string path;
    SaveFixture saved(*source);
    Reach(saved);
    path = saved.SavePath();
    ASSERT_TRUE(saved.player.SaveToFile(path, nullptr));
    first = saved.player.SaveBlock;

    SaveFixture loaded(*source);
    ASSERT_TRUE(loaded.player.LoadFromFile(path));
    EXPECT_TRUE(loaded.player.Running);
    EXPECT_EQ(loaded.player.CallStack.size(), 2u);
    EXPECT_EQ(loaded.player.Animations.size(), 1u);
    ASSERT_TRUE(loaded.player.ScriptMenu);
    EXPECT_EQ(loaded.player.ScriptMenu->Path, "menu.mbf");
    if (source == &kFramed) {
      // The speaker's plate and face over the window, as the typing steps drew them.
      using testing_support::FaceGeometry;
      using testing_support::NamePlateGeometry;
      EXPECT_EQ(loaded.Px(FaceGeometry::kX + 50, FaceGeometry::kY + 50)[0], 40);
      EXPECT_EQ(loaded.Px(NamePlateGeometry::kX + 10, NamePlateGeometry::kY + 15)[0], NamePlateGeometry::kHanakoBlue);
      EXPECT_EQ(loaded.player.CurrentLayout->PlateUnit, loaded.box.FindMBF("NAMES")->FindUnit("花子"));
    }
    const std::vector<uint8_t> second = loaded.Build();
    EXPECT_EQ(without_date_and_thumbnail(second), without_date_and_thumbnail(first));
  }
}

namespace {

// The state block of a save, changed through its accessors and put back.
void edit_state(std::vector<uint8_t>& b, const std::function<void(ScnStateBlock&)>& change) {
  const ScnSaveBlock block(b.data(), b.size(), kThumb);
  ScnStateBlock state;
  std::memcpy(state.data(), block.State(), ScnStateBlock::kSize);
  change(state);
  std::memcpy(block.State(), state.data(), ScnStateBlock::kSize);
}
ScnSaveBlock view(std::vector<uint8_t>& b) { return ScnSaveBlock(b.data(), b.size(), kThumb); }
void fill(uint8_t* p, size_t n) { std::memset(p, 'x', n); }

// What a refused load must leave as it was.
struct GameDigest {
  int32_t wait, pos;
  std::string file;
  bool running, paused;
  size_t calls, animations, buttons;
  bool menu;
  int32_t history;
  std::vector<uint8_t> state, screen;
  static GameDigest Of(SaveFixture& f) {
    TScnPlay& p = f.player;
    return {p.WaitState, p.ScriptPos, p.CurrentFile, p.Running, p.Paused, p.CallStack.size(), p.Animations.size(),
            p.ButtonList.size(), bool(p.ScriptMenu), p.HistoryWrite,
            std::vector<uint8_t>(p.State.data(), p.State.data() + ScnStateBlock::kSize), f.ScreenBytes()};
  }
  bool operator==(const GameDigest&) const = default;
};

}  // namespace

// Files that a load would read out of bounds, or that name what the game does not have, are
// refused before anything stops, with one log line; the game runs on as it was.
TEST(ScnSave, MalformedFilesAreRefusedAndTheGameRunsOn) {
  SaveFixture f(kFramed);
  Reach(f);
  const std::vector<uint8_t> seed = f.Build();
  const size_t T = kThumb, read_size = ScnSaveBlock::ReadSize(T, 3);
  using Edit = std::function<void(std::vector<uint8_t>&)>;
  auto cut = [](size_t n) -> Edit { return [n](std::vector<uint8_t>& b) { b.resize(n); }; };
  auto state = [](std::function<void(ScnStateBlock&)> change) -> Edit {
    return [change](std::vector<uint8_t>& b) { edit_state(b, change); };
  };
  const struct {
    const char* name;
    Edit edit;
  } cases[] = {
      {"empty", cut(0)},
      {"cut in the tag", cut(3)},
      {"cut in the header", cut(391)},
      {"cut in the thumbnail", cut(392 + T - 1)},
      {"cut in the registers", cut(2440 + T - 1)},
      {"cut in the history", cut(19856 + T - 1)},
      {"cut in the state block", cut(57308 + T - 1)},
      {"cut before the current file", cut(57308 + T)},
      {"cut before the calls", cut(57440 + T)},
      {"cut in the menu record", cut(read_size - 1)},
      {"another tag", [](std::vector<uint8_t>& b) { b[3] = 'X'; }},
      {"9 windows", state([](ScnStateBlock& s) { s.SetWindowCount(9); })},
      {"-1 windows", state([](ScnStateBlock& s) { s.SetWindowCount(-1); })},
      {"current window past the open ones", state([](ScnStateBlock& s) { s.SetWindowIndex(1); })},
      {"negative current window", state([](ScnStateBlock& s) { s.SetWindowIndex(-1); })},
      {"22 parts", state([](ScnStateBlock& s) { s.SetPartCount(22); })},
      {"65 buttons", state([](ScnStateBlock& s) { s.SetButtonCount(65); })},
      {"9 swap layers", state([](ScnStateBlock& s) { s.SetLayerCount(9); })},
      {"257 pending calls", state([](ScnStateBlock& s) { s.SetCallRecords(258); })},
      {"no current file record", state([](ScnStateBlock& s) { s.SetCallRecords(0); })},
      {"more calls than the file holds", state([](ScnStateBlock& s) { s.SetCallRecords(4); })},
      {"wait state 19", state([](ScnStateBlock& s) { s.SetSavedWaitState(19); })},
      {"wait state 100", state([](ScnStateBlock& s) { s.SetSavedWaitState(100); })},
      {"wait state -1", state([](ScnStateBlock& s) { s.SetSavedWaitState(-1); })},
      {"part kind 3", state([](ScnStateBlock& s) { s.Part(2).SetKind(3); })},
      {"button kind 3", state([](ScnStateBlock& s) {
         s.SetButtonCount(1);
         s.Button(0).SetKind(3);
       })},
      {"button kind 5", state([](ScnStateBlock& s) {
         s.SetButtonCount(1);
         s.Button(0).SetKind(5);
       })},
      {"a layout that does not exist", state([](ScnStateBlock& s) { s.Window(0).SetLayoutIndex(3); })},
      {"a page line past its records", state([](ScnStateBlock& s) { s.Window(0).SetLineCount(3); })},
      {"a negative page line count", state([](ScnStateBlock& s) { s.Window(0).SetLineCount(-1); })},
      {"a page record of length 1", state([](ScnStateBlock& s) { s.Window(0).Text()[0] = 1; })},
      {"a page record past the page", state([](ScnStateBlock& s) {
         WindowSlot w = s.Window(0);
         w.Text()[w.TextEnd()] = 255;
         w.SetLineCount(w.LineCount() + 9);
       })},
      {"history write index -1", [](std::vector<uint8_t>& b) { view(b).SetHistoryWrite(-1); }},
      {"257 history lines", [](std::vector<uint8_t>& b) { view(b).SetHistoryCount(257); }},
      {"negative history lines", [](std::vector<uint8_t>& b) { view(b).SetHistoryCount(-1); }},
      {"layer name unterminated", state([](ScnStateBlock& s) { fill(s.Layer(5).data(), LayerInfo::kNameSize); })},
      {"face name unterminated",
       state([](ScnStateBlock& s) { fill(s.Window(0).data() + WindowSlot::kFaceName, WindowSlot::kFaceNameSize); })},
      {"speaker unterminated",
       state([](ScnStateBlock& s) { fill(s.Window(0).data() + WindowSlot::kSpeaker, WindowSlot::kSpeakerSize); })},
      {"part name unterminated",
       state([](ScnStateBlock& s) { fill(s.Part(1).data() + PartRecord::kItemName, PartRecord::kNameSize); })},
      {"button target unterminated", state([](ScnStateBlock& s) {
         s.SetButtonCount(1);
         fill(s.Button(0).data() + ButtonRecord::kTarget, ButtonRecord::kTargetSize);
       })},
      {"button name unterminated", state([](ScnStateBlock& s) {
         s.SetButtonCount(1);
         fill(s.Button(0).data() + ButtonRecord::kName, ButtonRecord::kNameSize);
       })},
      {"current file unterminated",
       [](std::vector<uint8_t>& b) { fill(view(b).FileRecord(0).data(), SaveFileRecord::kNameSize); }},
      {"call file unterminated",
       [](std::vector<uint8_t>& b) { fill(view(b).FileRecord(2).data(), SaveFileRecord::kNameSize); }},
      {"menu name unterminated", [](std::vector<uint8_t>& b) { fill(view(b).MenuRecord().data(), SaveMenuRecord::kPathSize); }},
      {"a scenario file the archive lacks", [](std::vector<uint8_t>& b) { view(b).FileRecord(0).SetName("nosuch"); }},
      {"a call to a file the archive lacks", [](std::vector<uint8_t>& b) { view(b).FileRecord(1).SetName("nosuch"); }},
      {"a position past the file's end",
       [](std::vector<uint8_t>& b) { view(b).FileRecord(0).SetPosition(view(b).FileRecord(0).Position() + 1000); }},
      {"a negative position", [](std::vector<uint8_t>& b) { view(b).FileRecord(0).SetPosition(-1); }},
      {"a return past the calling file's end", [](std::vector<uint8_t>& b) { view(b).FileRecord(2).SetPosition(5000); }},
  };
  f.Write(f.SavePath(), seed);
  ASSERT_TRUE(f.player.CheckSaveFile(f.SavePath()));  // each case below changes one thing
  const GameDigest before = GameDigest::Of(f);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = seed;
    c.edit(bytes);
    f.Write(f.SavePath(), bytes);
    platform::RecordingLog log;
    EXPECT_FALSE(f.player.CheckSaveFile(f.SavePath()));
    EXPECT_FALSE(f.player.LoadFromFile(f.SavePath()));
    EXPECT_EQ(log.Count("save file refused"), 2u);
    EXPECT_TRUE(GameDigest::Of(f) == before);
  }
  // A file that is not there.
  platform::RecordingLog log;
  EXPECT_FALSE(f.player.CheckSaveFile(f.SavePath("missing.sav")));
  EXPECT_FALSE(f.player.LoadFromFile(f.SavePath("missing.sav")));
  EXPECT_TRUE(GameDigest::Of(f) == before);
}

// What a file may hold that this player does not write, and still loads.
TEST(ScnSave, FilesOfOtherWritersThatLoad) {
  SaveFixture f(kFramed);
  Reach(f);
  const std::vector<uint8_t> seed = f.Build();
  const int32_t text_end = f.player.CurrentWindow.TextEnd();
  using Edit = std::function<void(std::vector<uint8_t>&)>;
  const struct {
    const char* name;
    Edit edit;
    std::function<void(TScnPlay&)> check;
  } cases[] = {
      {"the records only, without the zero bytes after them",
       [](std::vector<uint8_t>& b) { b.resize(ScnSaveBlock::ReadSize(kThumb, 3)); }, nullptr},
      {"bytes after the block", [](std::vector<uint8_t>& b) { b.resize(b.size() + 1000, 0xAB); }, nullptr},
      {"a title without its NUL is cut at 63",
       [](std::vector<uint8_t>& b) { fill(b.data() + ScnSaveBlock::kTitle, ScnSaveBlock::kTitleSize); },
       [](TScnPlay& p) { EXPECT_EQ(p.SaveTitle, std::string(63, 'x')); }},
      {"an address where the page's end is kept",
       [](std::vector<uint8_t>& b) { edit_state(b, [](ScnStateBlock& s) { s.Window(0).SetTextEnd(0x0012F4A8); }); },
       [text_end](TScnPlay& p) { EXPECT_EQ(p.State.Window(0).TextEnd(), text_end); }},
      {"a page end short of its records",
       [](std::vector<uint8_t>& b) { edit_state(b, [](ScnStateBlock& s) { s.Window(0).SetTextEnd(3); }); },
       [text_end](TScnPlay& p) { EXPECT_EQ(p.State.Window(0).TextEnd(), text_end); }},
      {"a call the host made, without a file",
       [](std::vector<uint8_t>& b) {
         view(b).FileRecord(1).SetName("");
         view(b).FileRecord(1).SetPosition(-77);
       },
       [](TScnPlay& p) { EXPECT_EQ(p.CallStack[0].File, ""); }},
      {"a slot made without any layout",
       [](std::vector<uint8_t>& b) { edit_state(b, [](ScnStateBlock& s) { s.Window(0).SetLayoutIndex(-1); }); },
       [](TScnPlay& p) {
         EXPECT_TRUE(p.CurrentWindow);
         EXPECT_EQ(p.CurrentLayout, nullptr);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = seed;
    c.edit(bytes);
    f.Write(f.SavePath(), bytes);
    EXPECT_TRUE(f.player.CheckSaveFile(f.SavePath()));
    EXPECT_TRUE(f.player.LoadFromFile(f.SavePath()));
    EXPECT_TRUE(f.player.Running);
    if (c.check) c.check(f.player);
  }
}

// The host hears of a load in this order, and the first mouse-down after it is dropped.
TEST(ScnSave, LoadTellsTheHostInOrderAndDropsTheNextClick) {
  std::string path;
  SaveFixture saved(kFramed);
  Reach(saved);
  path = saved.SavePath();
  ASSERT_TRUE(saved.player.SaveToFile(path, nullptr));

  SaveFixture f(kFramed);
  f.RecordAll();
  f.player.OnCommand = [&f](const char* text) {
    f.log.push_back(std::string("OnCommand ") + text);
    return 0;
  };
  f.log.clear();
  ASSERT_TRUE(f.player.LoadFromFile(path));
  const std::vector<std::string> expected = {
      "SN_StopWSM()",       "SN_StopWavAll()",   "SN_GetVoiceEnabled()", "SN_StopVoice()", "OnWindowShow false",
      "OnHostValueChange 0", "OnWindowDraw",     "OnWindowChange",       "OnFileChange deep", "SN_PlayWSM(5)",
      "OnCommand SetDate",  "OnMenuShow true"};
  EXPECT_EQ(f.log, expected);
  f.player.OnCommand = nullptr;  // the menu's deletion sends a command after the log is gone
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitClick);
  EXPECT_FALSE(f.player.Paused);

  f.player.MouseDown(0, 0, 790, 590);
  f.Frame();
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitClick);
  EXPECT_FALSE(f.player.SwallowClick);
  f.player.MouseDown(0, 0, 790, 590);
  f.Frame();
  EXPECT_NE(f.player.WaitState, TScnPlay::kWaitClick);
}

// Register 1023 keeps the music track; a load starts it again only when it is not 0.
TEST(ScnSave, MusicComesBackOnlyWhenATrackWasPlaying) {
  SaveFixture saved(kFramed);
  Reach(saved);
  std::vector<uint8_t> bytes = saved.Build();
  for (int16_t track : {5, 0}) {
    SCOPED_TRACE(track);
    view(bytes).SetRegister(1023, track);
    saved.Write(saved.SavePath(), bytes);
    SaveFixture f(kFramed);
    BindSoundLibrary(f.player.Sound);
    ASSERT_TRUE(f.player.LoadFromFile(saved.SavePath()));
    const auto plays = sonaru_fake::CallsOf("SN_PlayWSM");
    ASSERT_EQ(plays.size(), track != 0 ? 1u : 0u);
    if (track != 0) {
      EXPECT_EQ(plays[0].args, std::vector<std::string>{"5"});
    }
    EXPECT_EQ(f.player.MusicTrack, track);
  }
}

// A load resumes the saved wait state, except those whose data the file does not hold.
TEST(ScnSave, LoadResumesTheSavedWaitState) {
  SaveFixture f(kFramed);
  Reach(f);
  std::vector<uint8_t> bytes = f.Build();
  const struct {
    int32_t saved, resumed;
  } cases[] = {{TScnPlay::kWaitTransition, 1}, {TScnPlay::kWaitScroll, 1},  {TScnPlay::kWaitTimer, 1},
               {TScnPlay::kWaitWipe, 1},       {TScnPlay::kWaitMovie, 1},   {TScnPlay::kWaitEffect, 1},
               {TScnPlay::kWaitClick, 11},     {TScnPlay::kWaitChoice, 10}, {TScnPlay::kWaitHost, 15},
               {TScnPlay::kWaitPage, 12},      {TScnPlay::kWaitEnded, 99}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved);
    edit_state(bytes, [&](ScnStateBlock& s) { s.SetSavedWaitState(c.saved); });
    f.Write(f.SavePath(), bytes);
    ASSERT_TRUE(f.player.LoadFromFile(f.SavePath()));
    EXPECT_EQ(f.player.WaitState, c.resumed);
  }
  // Running again from a timed wait goes on with the next record at once.
  edit_state(bytes, [&](ScnStateBlock& s) { s.SetSavedWaitState(TScnPlay::kWaitTimer); });
  f.Write(f.SavePath(), bytes);
  ASSERT_TRUE(f.player.LoadFromFile(f.SavePath()));
  f.Frame();
  EXPECT_EQ(f.player.WaitState, TScnPlay::kWaitAdvance);  // the "wait 0" after the page
}

// A novel page comes back with every record, its speaker line included, drawn as it was.
TEST(ScnSave, NovelPageComesBackWhole) {
  const std::string source = u8(u8R"(file "main"
layer 0 0 0 "BG\\A"
show 0
parts pattern "SPR.row"
window "ノベル"
msg 1
speaker "太郎" ""
text "かき/c"
text "くけこ/c"
wait 0
)");
  SaveFixture saved(source);
  saved.Start("main");
  saved.RunToWait();
  saved.Click();
  const WindowSlot page = saved.player.CurrentWindow;
  ASSERT_EQ(page.LineCount(), 3);
  const std::vector<uint8_t> text(page.Text(), page.Text() + page.TextEnd());
  ASSERT_TRUE(saved.player.SaveToFile(saved.SavePath(), nullptr));

  SaveFixture f(source);
  ASSERT_TRUE(f.player.LoadFromFile(saved.SavePath()));
  const WindowSlot loaded = f.player.CurrentWindow;
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded.LineCount(), 3);
  EXPECT_EQ(std::vector<uint8_t>(loaded.Text(), loaded.Text() + loaded.TextEnd()), text);
  EXPECT_TRUE(f.player.Frameless);
  // The lines of the page, the speaker's among them, as the typing drew them. Only the
  // pattern part differs: the page's dimming covered it before the save, and a load draws
  // the parts after the windows.
  const tagTXTLAYOUT* novel = f.novel;
  int differing = 0, in_part = 0;
  for (int y = novel->TextRect.top; y < novel->TextRect.top + 4 * 28; ++y)
    for (int x = 0; x < 800; ++x) {
      const bool part = x >= 100 && x < 130 && y >= 100 && y < 110;
      const bool differs = std::memcmp(f.Px(x, y), saved.Px(x, y), 3) != 0;
      (part ? in_part : differing) += differs;
    }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(in_part, 300);
}

// The slot saves' comment, else the choices on screen, else the window's page.
TEST(ScnSave, SummaryFollowsWhatIsOnScreen) {
  SaveFixture f(kFramed);
  Reach(f);
  const uint8_t* summary = nullptr;
  auto build = [&](const char* comment) {
    f.player.BuildSaveData(comment);
    summary = f.player.SaveBlock.data() + ScnSaveBlock::kSummary;
  };
  build("『KESO』 体験版");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(summary)), "『KESO』 体験版");
  build(nullptr);
  EXPECT_EQ(summary[0], 1);  // the text button's label
  EXPECT_EQ(summary[1], std::strlen("北へ") + 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(summary + 3)), "北へ");
  f.player.ChoiceTexts.clear();
  build(nullptr);
  EXPECT_EQ(summary[0], 2);  // two lines on the page
  EXPECT_EQ(summary[1], 2 + std::strlen("あいう/c") + 1);
  EXPECT_EQ(summary[2], 0x09);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(summary + 3)), "あいう/c");
  f.player.CurrentWindow = WindowSlot();
  build(nullptr);
  EXPECT_EQ(std::vector<uint8_t>(summary, summary + 256), std::vector<uint8_t>(256, 0));
}

// A save replaces a file whose name differs in case instead of writing a second one.
TEST(ScnSave, SaveReplacesTheFileOfAnyCase) {
  SaveFixture f(kFramed);
  Reach(f);
  testing_support::ScopedChdir cd(f.dir.path());
  ASSERT_TRUE(platform::make_directory("saves"));
  f.Write("saves/keso_zizidq.sav", std::vector<uint8_t>(10, 1));
  ASSERT_TRUE(f.player.SaveToFile("Saves\\KESO_zizidQ.Sav", nullptr));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(platform::read_whole_file("saves/keso_zizidq.sav", bytes));
  EXPECT_EQ(bytes, f.player.SaveBlock);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(f.dir.File("saves")))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"keso_zizidq.sav"});
  EXPECT_TRUE(f.player.CheckSaveFile("Saves\\KESO_zizidQ.Sav"));
}

// A process that saves over and over, killed at 100 moments: the file it leaves is always a
// whole save, which the check passes and which loads.
TEST(ScnSave, SavesKilledMidWayLeaveAFileThatLoads) {
  SaveFixture f(kFramed);
  Reach(f);
  const std::string path = f.SavePath("q.sav");
  ASSERT_TRUE(f.player.SaveToFile(path, "first"));
  int saw[2] = {0, 0};
  testing_support::KillRepeatedly(
      100, 25, 40000, [&](int i) { return f.player.SaveToFile(path, i % 2 ? "odd" : "even"); },
      [&](int) {
        ASSERT_TRUE(f.player.CheckSaveFile(path));
        ASSERT_TRUE(f.player.LoadFromFile(path));
        const std::string comment(reinterpret_cast<const char*>(f.player.SaveBlock.data() + ScnSaveBlock::kSummary));
        if (comment == "odd" || comment == "even") ++saw[comment == "odd"];
      },
      [](int round) { return 1 + round % 2; });  // the last whole save "even", then "odd"
  // Both kinds were left behind: the check and the load ran on the child's own saves.
  EXPECT_GT(saw[0], 0);
  EXPECT_GT(saw[1], 0);
}

// Every state that these scenarios reach, frame by frame and with clicks between, saves to a
// block that the check passes; and so does every state reached by loading one.
TEST(ScnSave, EveryStateReachedSavesToABlockTheCheckPasses) {
  std::vector<std::pair<std::string, std::string>> runs;  // source, first file
  for (const char* s : testing_support::kDispatchSeedSources)
    runs.push_back({std::string(s) + "file \"g\"\nlabel \"abc\"\nreturn\n", "s"});
  for (const char* s : testing_support::kTextSeedSources) runs.push_back({s, "f"});
  runs.push_back({kFramed, "main"});
  runs.push_back({kNovel, "main"});
  runs.push_back({scn_test::u8(u8R"(file "t"
window "イベント"
msg 1
text "一/p"
page
window "サブ"
msg 2
text "二/c"
window "-イベント"
window "ノベル"
msg 3
speaker "花子" ""
text "三/c"
parts unit draw "ITEMS.star"
parts unit draw ""
layer 10 0 0 "EF\\RULE"
show 0
wait 0
)"),
                  "t"});
  for (const auto& [source, start] : runs) {
    SCOPED_TRACE(source);
    SaveFixture f(source);
    f.Start(start);
    std::string why;
    for (int frame = 0; frame < 60; ++frame) {
      SCOPED_TRACE(frame);
      if (frame % 7 == 6) f.player.MouseDown(0, 0, 790, 590);
      f.Frame();
      f.player.BuildSaveData(nullptr);
      ASSERT_TRUE(f.player.CheckSaveData(f.player.SaveBlock, why)) << why;
      if (frame % 20 == 10) {
        f.Write(f.SavePath(), f.player.SaveBlock);
        ASSERT_TRUE(f.player.LoadFromFile(f.SavePath()));
        f.player.BuildSaveData(nullptr);
        ASSERT_TRUE(f.player.CheckSaveData(f.player.SaveBlock, why)) << why;
      }
    }
  }
}

namespace {

// A choice wait with a button of each kind that has a record.
const std::string kButtons = u8(u8R"(file "t"
layer 0 0 0 "BG\\A"
show 0
buttonorigin 0 10 0 30
button 0 0 "北へ" "north" layout "サブ"
button 200 300 "走る" "run" anim "SPR"
button 400 300 "型" "pat" pattern "SPR"
button 500 300 "組" "set" imageset "data\\set.mbf"
.choicewait
label "north"
event 1
wait 0
label "set"
event 4
wait 0
)");

}  // namespace

// The buttons come back from their records, in their normal looks, and answer clicks; one
// whose resource is gone is left out with its record.
TEST(ScnSave, ButtonsComeBackFromTheirRecords) {
  SaveFixture saved(kButtons);
  saved.Start("t");
  saved.RunToWait();
  ASSERT_EQ(saved.player.WaitState, TScnPlay::kWaitChoice);
  ASSERT_EQ(saved.player.ButtonList.size(), 4u);
  std::vector<uint8_t> bytes = saved.Build();
  saved.Write(saved.SavePath(), bytes);

  {
    SaveFixture f(kButtons);
    f.CollectEvents();
    ASSERT_TRUE(f.player.LoadFromFile(saved.SavePath()));
    ASSERT_EQ(f.player.ButtonList.size(), 4u);
    std::vector<int32_t> kinds;
    for (const auto& b : f.player.ButtonList) {
      kinds.push_back(b->Kind);
      EXPECT_TRUE(b->HasRecord);
    }
    EXPECT_EQ(kinds, (std::vector<int32_t>{kButtonImage, kButtonAnimation, kButtonPattern, kButtonImageSet}));
    EXPECT_EQ(f.player.ChoiceTexts, std::vector<std::string>{"北へ"});
    const tagSBUTTON& text = *f.player.ButtonList[0];
    const tagSBUTTON& text_saved = *saved.player.ButtonList[0];
    EXPECT_EQ(std::vector<int32_t>({text.Left, text.Top, text.Right, text.Bottom}),
              std::vector<int32_t>({text_saved.Left, text_saved.Top, text_saved.Right, text_saved.Bottom}));
    // The text button's normal look and the image-set button's (unit 1, red) as '$' drew them.
    int differing = 0;
    for (int y = text.Top; y < text.Bottom; ++y)
      for (int x = text.Left; x < text.Right; ++x) differing += std::memcmp(f.Px(x, y), saved.Px(x, y), 3) != 0;
    EXPECT_EQ(differing, 0);
    constexpr uint8_t kRed[3] = {0, 0, 200};
    EXPECT_TRUE(f.Is(515, 315, kRed));

    // The first press after the load is dropped; the next one takes the focused button.
    for (int i = 0; i < 2; ++i) {
      f.player.MouseMove(0, 515, 315);
      f.player.MouseDown(0, 0, 515, 315);
      f.Frame();
    }
    f.Frame();
    EXPECT_EQ(f.events, std::vector<int32_t>{4});
  }

  // The pattern button's sprite file is named "NOSUCH" now: the other three come back, and
  // the records close up behind them.
  edit_state(bytes, [](ScnStateBlock& s) { s.Button(2).SetName("NOSUCH"); });
  saved.Write(saved.SavePath(), bytes);
  SaveFixture f(kButtons);
  ASSERT_TRUE(f.player.LoadFromFile(saved.SavePath()));
  ASSERT_EQ(f.player.ButtonList.size(), 3u);
  EXPECT_EQ(f.player.State.ButtonCount(), 3);
  EXPECT_EQ(f.player.State.Button(2).Label(), "組");
  EXPECT_EQ(f.player.State.Button(3).Kind(), 0);
  EXPECT_EQ(f.player.State.Button(3).Name(), "");
}

// States at the edges of what a file allows go on saving blocks that the check passes.
TEST(ScnSave, EdgeStatesStillSaveToBlocksTheCheckPasses) {
  const struct {
    const char* name;
    std::function<void(SaveFixture&)> reach;
  } cases[] = {
      {"the history's write index past INT32_MAX",
       [](SaveFixture& f) {
         f.player.HistoryWrite = INT32_MAX;
         f.player.AddHistoryLine("a");
         EXPECT_EQ(f.player.HistoryWrite, 0);
         EXPECT_EQ(f.player.HistoryText(f.player.HistoryHeld() - 1), "a");
         f.player.AddHistoryLine("b");
         EXPECT_EQ(f.player.HistoryText(f.player.HistoryHeld() - 2), "a");
       }},
      {"a window index on slot 1 when slot 0 closes",
       [](SaveFixture& f) {
         ScnStateBlock& s = f.player.State;
         s.SetWindowCount(2);
         s.Window(1).Clear();
         s.Window(1).SetLayoutIndex(int16_t(f.sub->Index));
         s.SetWindowIndex(1);
         f.player.CurrentWindow = s.Window(1);
         f.player.CloseWindow(f.framed);
         EXPECT_EQ(s.WindowCount(), 1);
         EXPECT_EQ(s.WindowIndex(), 0);
         EXPECT_EQ(f.player.CurrentWindow, s.Window(0));
       }},
      {"the last of three windows current when it closes",
       [](SaveFixture& f) {
         ScnStateBlock& s = f.player.State;
         s.SetWindowCount(3);
         for (int i : {1, 2}) s.Window(i).Clear();
         s.Window(1).SetLayoutIndex(int16_t(f.novel->Index));
         s.Window(2).SetLayoutIndex(int16_t(f.sub->Index));
         s.SetWindowIndex(2);
         f.player.CloseWindow(f.sub);
         EXPECT_EQ(s.WindowIndex(), 1);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SaveFixture f(kFramed);
    Reach(f);
    c.reach(f);
    f.player.BuildSaveData(nullptr);
    std::string why;
    EXPECT_TRUE(f.player.CheckSaveData(f.player.SaveBlock, why)) << why;
  }
}

// A load marks neither the scenario file nor the pictures seen, and the chapter layout's text
// is the current file's name, kept by the player.
TEST(ScnSave, LoadMarksNothingSeenAndNamesTheChapter) {
  SaveFixture saved(kFramed);
  Reach(saved);
  const std::string path = saved.SavePath();
  ASSERT_TRUE(saved.player.SaveToFile(path, nullptr));
  SaveFixture f(kFramed);
  tagTXTLAYOUT* chapter = f.box.NewTextLayout();
  chapter->Name = "章名";
  ASSERT_TRUE(f.player.LoadFromFile(path));
  EXPECT_EQ(std::vector<uint8_t>(f.player.CGSeen, f.player.CGSeen + 512), std::vector<uint8_t>(512, 0));
  EXPECT_EQ(std::vector<uint8_t>(f.player.ScenarioSeen, f.player.ScenarioSeen + 512), std::vector<uint8_t>(512, 0));
  ASSERT_NE(chapter->Text, nullptr);
  EXPECT_STREQ(chapter->Text, "deep");
  // The text stays the player's while the current file changes.
  f.player.Jump("@main");
  EXPECT_EQ(f.player.CurrentFile, "main");
  EXPECT_STREQ(chapter->Text, "deep");
}
